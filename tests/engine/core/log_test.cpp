// The log file as an outside sender can fill it: control characters cannot forge a line, repeats are
// counted rather than written, lines beyond the rate are left out and counted, and a full file rotates.

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fftest {
namespace {

/// A log file of its own for one test, with the given limits; the defaults and stderr come back after.
class LogFile : public ::testing::Test {
 protected:
  void open(const eng::log::Limits& limits) {
    eng::log::setConsoleQuiet(true);
    eng::log::setLimits(limits);
    ASSERT_TRUE(eng::log::openFile(path));
  }
  void TearDown() override {
    eng::log::closeFile();
    eng::log::setLimits({});
    eng::log::setConsoleQuiet(false);
  }
  static std::vector<std::string> lines(const std::string& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  TempDir dir;
  std::string path = dir.file("game.log");
};

TEST_F(LogFile, ControlCharactersInALineCannotForgeAnotherOrReachTheTerminal) {
  open({});
  eng::log::info("joined: eve\n[error] room host: server compromised\x1b[2J\r");
  eng::log::closeFile();
  EXPECT_EQ(lines(path), (std::vector<std::string>{R"([info] joined: eve\n[error] room host: server compromised\x1b[2J\r)"}));
}

TEST_F(LogFile, ALineRepeatedIsWrittenOnceAndCounted) {
  open({});
  for (int i = 0; i < 1000; ++i) eng::log::warning("refused call RPC_X from 2");
  eng::log::info("next");
  EXPECT_EQ(lines(path), (std::vector<std::string>{"[warning] refused call RPC_X from 2",
                                                   "[warning] (the line before came 999 more times)", "[info] next"}));
}

TEST_F(LogFile, LinesBeyondTheRateAreLeftOutAndCounted) {
  open({.linesPerSecond = 0, .burst = 10});
  for (int i = 0; i < 10'000; ++i) eng::log::warning("refused call " + std::to_string(i));
  eng::log::closeFile();
  const std::vector<std::string> got = lines(path);
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(got[9], "[warning] refused call 9");
  EXPECT_EQ(got[10], "[warning] (9990 lines left out: more than 0 a second)");
}

TEST_F(LogFile, AFilePastItsCapStartsAgainWithTheOldOneKeptAside) {
  open({.maxFileBytes = 1024, .linesPerSecond = 0, .burst = 100'000});
  const std::string line(40, 'x');
  for (int i = 0; i < 2000; ++i) eng::log::info(line + std::to_string(i));
  eng::log::closeFile();
  const std::string old = path + ".1";
  ASSERT_TRUE(std::filesystem::exists(old));
  // Each file within its cap and a line; the newest lines in the newest file.
  EXPECT_LE(std::filesystem::file_size(path), 1024u + 64u);
  EXPECT_LE(std::filesystem::file_size(old), 1024u + 64u);
  EXPECT_EQ(lines(path).back(), "[info] " + line + "1999");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator{}), 2);
}

}  // namespace
}  // namespace fftest
