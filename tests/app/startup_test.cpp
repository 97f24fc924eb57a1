// Whole headless runs of the game program: its output files, how it refuses ones it cannot write, and
// a scripted quit.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/startup.h"
#include "engine/backend/image_file.h"
#include "engine/core/log.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Runs the game headless and checks what it leaves behind: the picture, the report, the exit
// status and the log. The fixture's options() gives a quarter-second run with its data in a
// temporary folder; a test changes the fields it is about and passes them to runGame in this
// process. The failed-write test starts the game's binary through a shell instead, so that the
// file size limit does not bind the test itself. Status 0 is a completed run, 1 a failed write and
// 2 an output file refused beforehand. The seed test needs no run and calls runSeed directly.
class HeadlessRun : public ::testing::Test {
 protected:
  ff::Options options() const {
    ff::Options o;
    o.headless = true;
    o.seconds = 0.25f;
    o.dataDir = dir.file("data");
    return o;
  }
  TempDir dir;
};

TEST_F(HeadlessRun, WritesTheScreenshotAndTheReportOfTheLastFrame) {
  ff::Options o = options();
  o.screenshotFile = dir.file("shot.png");
  o.reportFile = dir.file("report.json");
  ASSERT_EQ(ff::runGame(o), 0);

  auto image = eng::readImage(o.screenshotFile);
  ASSERT_TRUE(image.has_value());
  // options() sets no size, so this is the default one.
  EXPECT_EQ(image->width, 1280);
  EXPECT_EQ(image->height, 720);
  auto report = nlohmann::json::parse(std::ifstream(o.reportFile));
  EXPECT_NEAR(report["gameSeconds"].get<double>(), 0.25, 1e-3);
}

TEST_F(HeadlessRun, TheMenuIsDrawnAtTheSizeAskedFor) {
  ff::Options o = options();
  o.scene = "StartScene";
  o.width = 2400;
  o.height = 1080;
  o.screenshotFile = dir.file("menu.png");
  ASSERT_EQ(ff::runGame(o), 0);
  auto image = eng::readImage(o.screenshotFile);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 2400);
  EXPECT_EQ(image->height, 1080);
}

TEST_F(HeadlessRun, RefusesOutputFilesItCannotWriteBeforeRunning) {
  std::filesystem::create_directories(dir.file("folder"));
  struct Case {
    const char* option;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"--screenshot", dir.file("folder"), "--screenshot " + dir.file("folder") + ": is a folder"},
      {"--screenshot", dir.file("missing/shot.png"),
       "--screenshot " + dir.file("missing/shot.png") + ": the folder " + dir.file("missing") + " does not exist"},
      {"--report", dir.file("folder"), "--report " + dir.file("folder") + ": is a folder"},
      {"--report", dir.file("missing/report.json"),
       "--report " + dir.file("missing/report.json") + ": the folder " + dir.file("missing") + " does not exist"},
      {"--screenshot", "/dev/full", "--screenshot /dev/full: is not a regular file"},
      {"--report", "/dev/full", "--report /dev/full: is not a regular file"},
      {"--screenshot", dir.file("pipe"), "--screenshot " + dir.file("pipe") + ": is not a regular file"},
      {"--report", dir.file("pipe"), "--report " + dir.file("pipe") + ": is not a regular file"},
  };
  // Made before the loop, so that the pipe cases find it. Nothing reads from it, and a plain open
  // of a FIFO for writing waits for a reader, so a run that got that far could hang.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.file);
    // Only the case's own output is set, so the other option cannot add a message.
    ff::Options o = options();
    (std::string(c.option) == "--screenshot" ? o.screenshotFile : o.reportFile) = c.file;
    eng::log::Capture log;
    EXPECT_EQ(ff::runGame(o), 2);
    EXPECT_TRUE(log.contains(c.message)) << log.text();
    // The first and last places of the option agree only if it is logged once; its absence is
    // already ruled out by the check above.
    EXPECT_EQ(log.text().find(c.option), log.text().rfind(c.option)) << "one message: " << log.text();
    EXPECT_FALSE(std::filesystem::exists(dir.file("data/flopfight.log"))) << "refused before the run";
  }
  // Writing through a temporary file and a rename would have put a regular file in place of the
  // device or the pipe.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "the device is left in place";
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe")));
}

// Under a file size limit every write of the output files is checked: the run says which failed and
// exits 1, and the file that was there before is left whole (no cut-short picture, no stray temporary).
TEST_F(HeadlessRun, AWriteThatFailsLeavesTheOldFileAndExitsOne) {
  struct Case {
    const char* option;
    const char* file;
  };
  for (const Case& c : {Case{"--screenshot", "shot.png"}, Case{"--report", "report.json"}}) {
    SCOPED_TRACE(c.option);
    // A folder for each case, so that the count of files below does not include the other case's.
    TempDir local;
    const std::string target = local.write(c.file, "the old content\n");
    // 8 blocks of 512 bytes: the menu's picture and report do not fit.
    const std::string command = "ulimit -f 8; exec " + std::string(FLOPFIGHT_GAME_BINARY) +
                                " --headless --seconds 0.1 --scene StartScene --data-dir " + local.file("data") + " " + c.option +
                                " " + target;
    // The exec in the command replaces the shell with the game, which inherits the limit, so the
    // status read is the game's own.
    ChildProcess game("/bin/sh", {"-c", command}, local.file("out.txt"));
    ASSERT_TRUE(game.started());
    // Passing the limit raises SIGXFSZ, which by default kills the process. A normal exit with 1
    // therefore also shows that the game survived the signal and saw the write fail.
    EXPECT_EQ(game.exitStatus(120.0), std::optional<int>(1));
    const std::string out = readAll(local.file("out.txt"));
    EXPECT_NE(out.find(std::string(c.option) + ": writing " + target + " failed: File too large"), std::string::npos)
        << out;
    EXPECT_EQ(readAll(target), "the old content\n");
    // The iterator does not go into subfolders, so the game's data folder is left out. The two
    // files are the target and out.txt; a leftover temporary would make three.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(local.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2) << "only the old file and the output";
  }
}

TEST_F(HeadlessRun, AScriptedQuitEndsTheRun) {
  ff::Options o = options();
  // Far beyond the quit at 0.5 s, so a report of 0.5 game seconds can only come from the script.
  o.seconds = 30.0f;
  o.inputFile = dir.write("quit.json", R"([{"t": 0.5, "type": "quit"}])");
  o.reportFile = dir.file("report.json");
  ASSERT_EQ(ff::runGame(o), 0);
  auto report = nlohmann::json::parse(std::ifstream(o.reportFile));
  EXPECT_NEAR(report["gameSeconds"].get<double>(), 0.5, 1e-3);
}

TEST(RunSeed, AGivenSeedHoldsAHeadlessRunRepeatsAndAWindowDrawsAFreshOne) {
  ff::Options given;
  given.seed = 42;
  given.seedGiven = true;
  // The second argument is true for a headless run; a given seed wins in both cases.
  EXPECT_EQ(ff::runSeed(given, false), 42u);
  EXPECT_EQ(ff::runSeed(given, true), 42u);
  const ff::Options none;
  EXPECT_EQ(ff::runSeed(none, true), 1u);
  eng::log::Capture capture;
  // The declarators are evaluated in order, so a is the first seed drawn, and the capture opened
  // above has seen both draws.
  const std::uint64_t a = ff::runSeed(none, false), b = ff::runSeed(none, false);
  EXPECT_NE(a, b) << "two windowed starts drew the same seed";
  EXPECT_TRUE(capture.contains("--seed " + std::to_string(a))) << "the log says how to replay the run";
}

}  // namespace
}  // namespace fftest
