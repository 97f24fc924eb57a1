// The game's command line: good options, and a clear message for every bad one.

#include <gtest/gtest.h>

#include "app/options.h"

namespace fftest {
namespace {

// One long command line sets many options at once, and each is then read back from the result. The
// frame time, seed and size differ from the defaults the next test pins (1/60, 1 and 1280x720), so
// a value that was accepted but not stored shows up here.
TEST(CommandLine, ReadsEveryOption) {
  // Both spellings are mixed on purpose: "--frame-dt=0.02" carries its value after an equals sign,
  // while the others take the next argument.
  auto r = ff::parseOptions(
      {"--headless",        "--seconds",  "5",         "--frame-dt=0.02", "--seed",  "42",           "--scene",
       "Sandbox",           "--data-dir", "/tmp/d",    "--input",         "in.json", "--screenshot", "s.png",
       "--report",          "r.json",     "--summary", "--autoplay",      "--size",  "2400x1080",    "--server",
       "rooms.example:5055", "--realtime", "--host-port", "5056", "--net-delay", "0.1", "--net-loss", "0.05"});
  // Comparing with the empty string rather than testing a flag prints the parser's message when it
  // refuses something, and the assert stops before the fields are read.
  ASSERT_EQ(r.error, "");
  // A reference into r, so r has to stay alive and unchanged: o is read again at the very end of
  // the test, after two more parses.
  const ff::Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.summary);
  EXPECT_TRUE(o.autoplay);
  EXPECT_TRUE(o.realtime);
  EXPECT_EQ(o.hostPort, 5056);
  // 0.1 and 0.05 have no exact binary form, hence a tolerance instead of equality.
  EXPECT_NEAR(o.netDelay, 0.1, 1e-6);
  EXPECT_NEAR(o.netLoss, 0.05, 1e-6);
  // Dereferenced because the run time may be absent, as the test of the defaults shows.
  EXPECT_FLOAT_EQ(*o.seconds, 5.0f);
  EXPECT_FLOAT_EQ(o.frameDt, 0.02f);
  EXPECT_EQ(o.seed, 42u);
  // The default seed is 1, so the number alone could not tell "--seed 1" from no seed at all.
  EXPECT_TRUE(o.seedGiven);
  EXPECT_EQ(o.scene, "Sandbox");
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.inputFile, "in.json");
  EXPECT_EQ(o.screenshotFile, "s.png");
  EXPECT_EQ(o.reportFile, "r.json");
  EXPECT_EQ(o.width, 2400);
  EXPECT_EQ(o.height, 1080);
  EXPECT_EQ(o.server, "rooms.example:5055");
  // The long command line cannot carry --crate as well: it has --input, and that pair is refused
  // (see the table of bad options).
  EXPECT_FALSE(o.crateGiven);
  // The bot's crate, with the bot driving the menu (no --input).
  auto crate = ff::parseOptions({"--autoplay", "--crate", "Destruction"});
  ASSERT_EQ(crate.error, "");
  EXPECT_EQ(crate.options.crate, ff::CrateType::Destruction);
  EXPECT_TRUE(crate.options.crateGiven);
  // The bot in matches only: the menu is the player's.
  auto matches = ff::parseOptions({"--autoplay-matches"});
  ASSERT_EQ(matches.error, "");
  // The matches-only option switches autoplay on too, so code that asks only for autoplay sees the
  // bot in both modes; the second flag tells them apart.
  EXPECT_TRUE(matches.options.autoplay);
  EXPECT_TRUE(matches.options.autoplayMatchesOnly);
  EXPECT_FALSE(o.autoplayMatchesOnly);
}

TEST(CommandLine, DefaultsWithoutOptions) {
  auto r = ff::parseOptions({});
  ASSERT_EQ(r.error, "");
  EXPECT_FALSE(r.options.headless);
  EXPECT_FALSE(r.options.autoplay);
  EXPECT_FALSE(r.options.realtime);
  // Without the option there is no run time at all, not a run time of 0.
  EXPECT_FALSE(r.options.seconds);
  EXPECT_FLOAT_EQ(r.options.frameDt, 1.0f / 60.0f);
  EXPECT_EQ(r.options.seed, 1u);
  EXPECT_EQ(r.options.width, 1280);
  EXPECT_EQ(r.options.height, 720);
  EXPECT_EQ(r.options.server, "");
}

TEST(CommandLine, RefusesBadOptionsWithAMessage) {
  // The message is only a fragment the error has to contain, so a row can pin the whole wording or
  // just the part that matters.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Many rows sit one step outside a limit: port 65536, widths 319 and 7681, height 4321, 1000001
  // seconds. The "nan" rows matter because every ordered comparison with NaN is false, so a check
  // that only rejects values below or above the range would let it through; 99999999999 does not
  // fit a 32-bit integer.
  const Case cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--seconds"}, "--seconds needs a value"},
      {{"--seconds", "soon"}, "--seconds needs a positive number of seconds, got \"soon\""},
      {{"--seconds", "-1"}, "positive number"},
      {{"--seconds", "nan"}, "positive number"},
      {{"--frame-dt", "0"}, "--frame-dt needs a frame time"},
      {{"--frame-dt", "2"}, "at most 1"},
      {{"--frame-dt", "1e-30"},
       "--frame-dt needs a frame time in seconds, at least 0.0001 and at most 1, got \"1e-30\""},
      {{"--frame-dt", "0.0000999"}, "at least 0.0001"},
      {{"--seconds", "1000001"}, "--seconds needs a positive number of seconds, at most 1000000, got \"1000001\""},
      {{"--seconds", "1e300"}, "positive number"},
      {{"--seed", "-3"}, "--seed needs a non-negative whole number"},
      {{"--seed", "12x"}, "whole number"},
      {{"--scene="}, "--scene needs a non-empty value"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--autoplay=on"}, "--autoplay takes no value"},
      {{"--realtime=1"}, "--realtime takes no value"},
      {{"--host-port", "0"}, "--host-port needs a UDP port from 1 to 65535"},
      {{"--net-delay", "2"}, "--net-delay needs seconds from 0 to 1"},
      {{"--net-delay", "-0.1"}, "from 0 to 1"},
      {{"--net-loss", "0.6"}, "--net-loss needs a share from 0 to 0.5"},
      {{"--net-loss", "nan"}, "from 0 to 0.5"},
      {{"--host-port", "65536"}, "from 1 to 65535"},
      {{"--host-port", "80x"}, "from 1 to 65535"},
      {{"--size", "1920"}, "--size needs WIDTHxHEIGHT in pixels, 320x320 to 7680x4320, got \"1920\""},
      {{"--size", "7681x1080"}, "320x320 to 7680x4320"},
      {{"--size", "1920x4321"}, "320x320 to 7680x4320"},
      {{"--size", "319x720"}, "320x320 to 7680x4320"},
      {{"--size", "-1920x1080"}, "320x320 to 7680x4320"},
      {{"--size", "1920x1080x2"}, "320x320 to 7680x4320"},
      {{"--size", "99999999999x1080"}, "320x320 to 7680x4320"},
      {{"--size", "x1080"}, "320x320 to 7680x4320"},
      {{"--server", "localhost"}, "--server needs HOST:PORT (server address \"localhost\" is not HOST:PORT), got"},
      {{"--server", "localhost:0"}, "not a number from 1 to 65535"},
      {{"--server", "two words:80"}, "is not a host name"},
      {{"--server", "ws://rooms.example"},
       "--server needs ws://HOST:PORT (server address \"rooms.example\" is not HOST:PORT)"},
      {{"--server", "http://rooms.example:80"}, "--server needs HOST:PORT"},
      {{"--server="}, "--server needs HOST:PORT"},
      {{"--autoplay", "--crate", "Gold"},
       "--crate needs one of the crates Standard, Epic, Destruction, Death, got \"Gold\""},
      {{"--autoplay", "--crate", "death"}, "one of the crates"},
      {{"--crate", "Death"}, "--crate needs --autoplay without --input"},
      {{"--autoplay", "--input", "in.json", "--crate", "Epic"}, "--crate needs --autoplay without --input"},
      {{"--autoplay-matches", "--crate", "Epic"}, "with --autoplay-matches the bot leaves the menu to the player"},
      {{"--autoplay-matches=1"}, "--autoplay-matches takes no value"},
  };
  for (const Case& c : cases) {
    auto r = ff::parseOptions(c.args);
    // An accepted bad option leaves no message to search, so it fails here as well. Each row needs
    // at least one argument for front(), and the printed error tells apart rows that start with
    // the same option.
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.args.front() << " -> " << r.error;
  }
}

TEST(CommandLine, HelpListsTheOptions) {
  // The option list below is kept by hand: a new option is checked in the help only once it is
  // added there.
  std::string text = ff::usage("flopfight");
  for (const char* opt : {"--headless", "--seconds", "--frame-dt", "--seed", "--scene", "--data-dir", "--input",
                          "--screenshot", "--report", "--autoplay", "--realtime", "--host-port", "--net-delay",
                          "--net-loss", "--size", "--server", "--crate", "--autoplay-matches", "--help"})
    EXPECT_NE(text.find(opt), std::string::npos) << opt;
  // Asking for help is reported as a flag; the text itself comes from the separate call above,
  // which is given the program's name.
  EXPECT_TRUE(ff::parseOptions({"--help"}).options.help);
}

}  // namespace
}  // namespace fftest
