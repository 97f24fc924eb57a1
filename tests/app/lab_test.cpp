// The balance lab: its command line, the plan of runs over seeds and crates, the reading of a game's
// report (every bad value refused with a message), the summary of given match records, and the charts
// and page it writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/lab.h"
#include "app/lab_page.h"
#include "engine/backend/image_file.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Follows one command line through parsing, planning and the arguments handed to a game. Both
// spellings of an option are covered, a value as the next argument and a value after an equals
// sign.
TEST(LabCommandLine, ReadsEveryOptionAndPlansEachSeedOverEachCrate) {
  const ff::LabParse r =
      ff::parseLabOptions({"--runs", "6", "--seconds=60", "--crates", "Standard,Death", "--first-seed", "10", "--jobs",
                           "3", "--out", "/tmp/l", "--game", "/bin/game"});
  // An empty error is what marks a successful parse, so it is asserted before the options are
  // looked at.
  ASSERT_EQ(r.error, "");
  const ff::LabOptions& o = r.options;
  EXPECT_EQ(o.runs, 6);
  EXPECT_FLOAT_EQ(o.seconds, 60.0f);
  EXPECT_EQ(o.jobs, 3);
  EXPECT_EQ(o.outDir, "/tmp/l");
  EXPECT_EQ(o.game, "/bin/game");
  const std::vector<ff::LabRunPlan> plans = ff::planRuns(o);
  // The count of runs is the total, not a count per crate: 6 runs over 2 crates use 3 seeds.
  ASSERT_EQ(plans.size(), 6u);
  // Run i takes the first seed plus i divided by the number of crates, rounded down. Run 5 gets 10
  // + 5 / 2 = 12, so both crates are played with the same seeds and can be compared.
  const std::uint64_t seeds[] = {10, 10, 11, 11, 12, 12};
  for (std::size_t i = 0; i < plans.size(); ++i) {
    EXPECT_EQ(plans[i].seed, seeds[i]) << i;
    // Crates alternate in the order they were typed, Standard for even runs and Death for odd
    // ones.
    EXPECT_EQ(plans[i].crate, i % 2 ? ff::CrateType::Death : ff::CrateType::Standard) << i;
  }
  // The second plan is seed 10 with the Death crate, which is what the list below has to carry.
  const std::vector<std::string> args = ff::runArguments(plans[1], 60.0f, "r.json");
  // Compared as a whole, so order matters too. The 60.0 seconds must be written as a plain 60.
  const std::vector<std::string> expected = {"--headless", "--autoplay", "--scene",  "StartScene",
                                             "--crate",    "Death",      "--seed",   "10",
                                             "--seconds",  "60",         "--report", "r.json"};
  EXPECT_EQ(args, expected);

  // Each bound is taken, one past it is refused (below).
  for (const std::vector<std::string>& edge :
       std::vector<std::vector<std::string>>{{"--runs", "100000"},
                                             {"--runs", "1"},
                                             {"--seconds", "10"},
                                             {"--seconds", "3600"},
                                             {"--jobs", "256"},
                                             {"--first-seed", "18446744073709451615"},
                                             {"--crates", "Death,Epic,Standard,Destruction"}})
    EXPECT_EQ(ff::parseLabOptions(edge).error, "") << edge[0] << " " << edge[1];

  // No arguments at all is a valid command line.
  const ff::LabParse defaults = ff::parseLabOptions({});
  ASSERT_EQ(defaults.error, "");
  EXPECT_EQ(defaults.options.crates.size(), 4u);
  // Zero can come only from the default: typing --jobs 0 is refused in the next test.
  EXPECT_EQ(defaults.options.jobs, 0) << "one game per core";
}

// The bounds sit directly beside the accepted ones above. The largest first seed taken,
// 18446744073709451615, is 100000 below the largest 64-bit value, so counting up over the most
// runs allowed cannot wrap around.
TEST(LabCommandLine, RefusesBadValuesWithAMessage) {
  // The nan row matters because NaN compares false with everything, so a check that only asks
  // whether a value is below the minimum or above the maximum would let it through. The crate rows
  // cover an unknown name, a repeat, an empty piece after a trailing comma and an empty list.
  const struct {
    std::vector<std::string> args;
    // Any part of the error will do, so rows after the first for an option can give just the
    // range.
    const char* message;
  } cases[] = {
      {{"--runs", "0"}, "--runs needs a number of runs from 1 to 100000, got \"0\""},
      {{"--runs", "100001"}, "from 1 to 100000"},
      {{"--runs", "-5"}, "from 1 to 100000"},
      {{"--runs"}, "--runs needs a value"},
      {{"--seconds", "9.99"}, "--seconds needs game seconds per run from 10 to 3600"},
      {{"--seconds", "3600.5"}, "from 10 to 3600"},
      {{"--jobs", "257"}, "from 1 to 256"},
      {{"--first-seed", "18446744073709451616"}, "--first-seed needs a non-negative whole number"},
      {{"--seconds", "nan"}, "from 10 to 3600"},
      {{"--crates", "Gold"},
       "--crates needs crates separated by commas, each once, of Standard, Epic, Destruction, Death"},
      {{"--crates", "Epic,Epic"}, "each once"},
      {{"--crates", "Epic,"}, "each once"},
      {{"--crates="}, "each once"},
      {{"--jobs", "0"}, "--jobs needs a number of games at once from 1 to 256"},
      {{"--jobs", "1000"}, "from 1 to 256"},
      {{"--first-seed", "18446744073709551615"}, "--first-seed needs a non-negative whole number"},
      {{"--out="}, "--out needs a folder"},
      {{"--game", ""}, "--game needs the game program's file"},
      {{"--help=1"}, "--help takes no value"},
      {{"--matches", "3"}, "unknown option \"--matches\""},
  };
  for (const auto& c : cases) {
    // Names only the option, which several rows share; the error printed on failure tells them
    // apart.
    SCOPED_TRACE(c.args.front());
    const ff::LabParse r = ff::parseLabOptions(c.args);
    // This also proves the refusal itself, since a successful parse leaves the error empty and no
    // message can be found in it.
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
  }
}

/// A match record as a game's report writes it.
nlohmann::json matchJson(double play, double stall, const char* crate) {
  // nlohmann reads a braced list as an object when its items are all pairs led by a string, and as
  // an array otherwise, so the awards become the array 20, 5 and the weapons an object keyed by
  // name. A null crate pointer is written as JSON null.
  return {{"startBalance", 0},
          {"awards", {20, 5}},
          {"settledBalance", nullptr},
          {"playSeconds", play},
          {"longestStallSeconds", stall},
          {"crate", crate ? nlohmann::json(crate) : nlohmann::json(nullptr)},
          {"ended", true},
          {"hits", 12},
          {"deaths", 2},
          {"weapons",
           {{"Uzi", {{"hits", 10}, {"damage", 40}, {"kills", 2}, {"playerKills", 1}, {"secondsToKill", {1.5, 0.5}}}}}}};
}

// The inner braces wrap the record in a list of one, whatever its type, so reportOf(7) gives a
// list holding the number 7. A fault in it is reported as match 1, counted from one.
nlohmann::json reportOf(const nlohmann::json& match) { return {{"match", {{"matches", {match}}}}}; }

// Reads three reports into the same vector, which also shows that a successful read replaces what
// the vector held instead of adding to it.
TEST(LabReport, ReadsTheMatchRecordsOfAGamesReport) {
  std::vector<ff::MatchRecord> read;
  ASSERT_TRUE(ff::readLabMatches(reportOf(matchJson(90.0, 12.5, "Death")), read));
  ASSERT_EQ(read.size(), 1u);
  const ff::MatchRecord& m = read[0];
  EXPECT_EQ(m.crate, "Death");
  EXPECT_TRUE(m.ended);
  EXPECT_DOUBLE_EQ(m.playSeconds, 90.0);
  EXPECT_DOUBLE_EQ(m.longestStallSeconds, 12.5);
  EXPECT_EQ(m.awards, (std::vector<std::int32_t>{20, 5}));
  EXPECT_EQ(m.hits, 12);
  EXPECT_EQ(m.deaths, 2);
  const ff::WeaponFigures& uzi = m.weapons.at("Uzi");
  EXPECT_EQ(uzi.kills, 2);
  EXPECT_EQ(uzi.playerKills, 1);
  // Times to kill keep the order of the report here; they come out sorted only in the summary.
  EXPECT_EQ(uzi.secondsToKill, (std::vector<double>{1.5, 0.5}));

  // The record already lists Uzi, so 63 more names make exactly 64. Their empty objects show that
  // a weapon may leave out its figures.
  nlohmann::json full = matchJson(90.0, 12.5, "Death");
  for (int i = 0; i < 63; ++i) full["weapons"]["W" + std::to_string(i)] = nlohmann::json::object();
  ASSERT_TRUE(ff::readLabMatches(reportOf(full), read)) << "64 weapons, the most a match may list";
  // The earlier read left a single weapon in the first record, so 64 here means that record was
  // replaced.
  EXPECT_EQ(read[0].weapons.size(), 64u);

  // A report without a match section is valid and empties the vector. That differs from a section
  // whose matches entry is not a list, which is refused in the next test.
  ASSERT_TRUE(ff::readLabMatches({{"scene", "StartScene"}}, read)) << "a game that never reached a match";
  EXPECT_TRUE(read.empty());
}

TEST(LabReport, RefusesBadValuesWithAMessage) {
  // Starts from a valid record and replaces one field, so the value under test is the only thing
  // that can be refused.
  const auto with = [](const char* key, nlohmann::json value) {
    nlohmann::json m = matchJson(90.0, 12.5, "Epic");
    m[key] = std::move(value);
    return reportOf(m);
  };
  // One past the limit: these 65 names replace the record's weapons altogether, so Uzi is not
  // among them.
  nlohmann::json manyWeapons = nlohmann::json::object();
  for (int i = 0; i < 65; ++i) manyWeapons["W" + std::to_string(i)] = nlohmann::json::object();
  const struct {
    const char* name;
    nlohmann::json report;
    // Part of the error. The weapon rows expect the weapon's name in it as well, so a bad figure
    // can be traced to its entry.
    const char* message;
  } cases[] = {
      {"a list", nlohmann::json::array(), "the report is not an object"},
      {"no list of matches", {{"match", {{"matches", 3}}}}, "\"match\" has no list of \"matches\""},
      {"a record that is no object", reportOf(7), "match 1: a match record is not an object"},
      {"negative play", with("playSeconds", -1.0), "\"playSeconds\" is not a number of seconds from 0 to 1e7"},
      {"play as text", with("playSeconds", "long"), "\"playSeconds\" is not a number"},
      {"huge stall", with("longestStallSeconds", 1e300), "\"longestStallSeconds\" is not a number"},
      {"unknown crate", with("crate", "Gold"), "\"crate\" is not one of Standard, Epic, Destruction, Death"},
      {"ended as a number", with("ended", 1), "\"ended\" is not true or false"},
      {"hits not whole", with("hits", 1.5), "\"hits\" is not a count"},
      {"negative deaths", with("deaths", -2), "\"deaths\" is not a count"},
      {"award too large", with("awards", {1e12}), "a coin award is not a whole number"},
      {"weapons as a list", with("weapons", nlohmann::json::array()), "\"weapons\" is not an object"},
      {"too many weapons", with("weapons", manyWeapons), "at most 64 weapons"},
      {"empty weapon name", with("weapons", {{"", nlohmann::json::object()}}), "a weapon's name is empty"},
      {"weapon name with a space", with("weapons", {{"Rocket Launcher", nlohmann::json::object()}}), "not plain text"},
      {"negative kills", with("weapons", {{"Uzi", {{"kills", -1}}}}), "weapon Uzi: \"kills\" is not a count"},
      {"bad time to kill", with("weapons", {{"Uzi", {{"secondsToKill", {"soon"}}}}}), "weapon Uzi: a time to kill"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh vector for each case, so that the emptiness check below speaks of this read alone.
    std::vector<ff::MatchRecord> read;
    const eng::Result r = ff::readLabMatches(c.report, read);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    // A refused report must not leave a half-read record behind for the caller to count.
    EXPECT_TRUE(read.empty());
  }
}

// Separates three outcomes: a file that cannot be opened, one whose text breaks off in the middle
// of an object, and a good one.
TEST(LabReport, ReadsOnlyAReadableJsonFile) {
  TempDir dir;
  std::vector<ff::MatchRecord> read;
  EXPECT_NE(ff::readLabReportFile(dir.file("missing.json"), read).error.find("cannot read"), std::string::npos);
  EXPECT_NE(ff::readLabReportFile(dir.write("cut.json", "{\"match\": {"), read).error.find("is not JSON"),
            std::string::npos);
  // The null crate is deliberate: a record may name no crate and is still accepted.
  ASSERT_TRUE(ff::readLabReportFile(dir.write("good.json", reportOf(matchJson(30.0, 2.0, nullptr)).dump()), read));
  EXPECT_EQ(read.size(), 1u);
}

// Builds a record directly, without going through JSON, for the summary and page tests. Fields
// without a parameter, such as the deaths, keep their defaults. An empty crate string stands for a
// record that names none.
ff::MatchRecord record(const char* crate, double play, bool ended, double stall, std::int64_t hits,
                       std::vector<std::int32_t> awards, ff::WeaponTable weapons = {}) {
  ff::MatchRecord m;
  m.crate = crate;
  m.playSeconds = play;
  m.ended = ended;
  m.longestStallSeconds = stall;
  m.hits = hits;
  m.awards = std::move(awards);
  m.weapons = std::move(weapons);
  return m;
}

// Four matches from three runs, with numbers small enough to work out by hand. Standard has two
// matches in one run, TyreIron appears under two crates, and the Epic record names no crate.
TEST(LabSummary, SumsTheMatchRecordsOfTheRunsByCrateAndWeapon) {
  // The figures are hits, damage, kills, kills by the player and the seconds each kill took, in
  // that order.
  const ff::WeaponFigures tyreTwice{30, 300, 2, 2, {1.5, 0.5}};
  const ff::WeaponFigures tyreOnce{5, 50, 1, 0, {2.5}};
  const ff::WeaponFigures uzi{20, 20, 1, 1, {3.0}};
  const std::vector<ff::LabRun> runs = {
      {{1, ff::CrateType::Standard},
       {record("Standard", 100.0, true, 5.0, 50, {20, 20}, {{"TyreIron", tyreTwice}}),
        record("Standard", 5.0, false, 5.0, 1, {})}},
      {{2, ff::CrateType::Death},
       {record("Death", 60.0, true, 12.0, 30, {20}, {{"Uzi", uzi}, {"TyreIron", tyreOnce}})}},
      // A record that names no crate counts for the crate the run opened.
      {{3, ff::CrateType::Epic}, {record("", 180.0, false, 30.0, 0, {})}},
  };
  // The second argument is the number of runs that failed and gave no records. It is added to the
  // three given, which is why the total is 4.
  const ff::LabSummary s = ff::summarize(runs, 1);
  EXPECT_EQ(s.runs, 4u);
  EXPECT_EQ(s.failedRuns, 1u);
  EXPECT_EQ(s.all.count, 4u);
  // The 100 s and 60 s matches ended; the 5 s and 180 s ones were cut off.
  EXPECT_EQ(s.all.ended, 2u);
  // The Standard mean is (100 + 5) / 2 = 52.5, so a match that was cut off still counts towards
  // the length.
  const struct {
    const char* crate;
    std::size_t matches;
    double meanLength;
  } crates[] = {{"Standard", 2, 52.5}, {"Death", 1, 60.0}, {"Epic", 1, 180.0}};
  // Destruction was not played and gets no entry, so readers of this map must not expect all four
  // crates.
  ASSERT_EQ(s.byCrate.size(), 3u);
  for (const auto& c : crates) {
    SCOPED_TRACE(c.crate);
    EXPECT_EQ(s.byCrate.at(c.crate).count, c.matches);
    EXPECT_DOUBLE_EQ(s.byCrate.at(c.crate).playSeconds.mean(), c.meanLength);
  }
  // Hits scale to a minute: 50 in 100 s and 30 in 60 s both give 30, and none in 180 s gives 0.
  // The 5 s match would have given 12 from a single hit, and so short a match says little about a
  // rate.
  EXPECT_EQ(s.all.hitsPerMinute.values, (std::vector<double>{0.0, 30.0, 30.0})) << "the 5 s match is left out";
  // A match's coins are the sum of its awards, so 20 and 20 make 40, and a match without awards
  // counts as 0 instead of being skipped. The values come out in ascending order.
  EXPECT_EQ(s.all.coins.values, (std::vector<double>{0.0, 0.0, 20.0, 40.0}));
  // Finished and cut matches are kept in separate spreads, because a cut length says when the run
  // stopped, not how long a match takes.
  EXPECT_EQ(s.all.endedPlaySeconds.values, (std::vector<double>{60.0, 100.0}));
  EXPECT_EQ(s.all.cutPlaySeconds.values, (std::vector<double>{5.0, 180.0}));
  // The stalls are 5, 5, 12 and 30 s; only the last two are over the limit.
  EXPECT_EQ(s.stallsOverLimit, 2u);
  EXPECT_DOUBLE_EQ(s.worstStall.seconds, 30.0);
  EXPECT_EQ(s.worstStall.seed, 3u);
  // The record itself had no crate, so this name comes from the run that produced it.
  EXPECT_EQ(s.worstStall.crate, "Epic");
  const ff::LabWeapon& tyre = s.all.weapons.at("TyreIron");
  // Summed over both crates that saw the weapon: 30 + 5 hits, 2 + 1 kills and 2 + 0 kills by the
  // player.
  EXPECT_EQ(tyre.hits, 35);
  EXPECT_EQ(tyre.kills, 3);
  EXPECT_EQ(tyre.playerKills, 2);
  // The times of both matches are merged and sorted, which the quantiles below rely on.
  EXPECT_EQ(tyre.secondsToKill.values, (std::vector<double>{0.5, 1.5, 2.5}));
  EXPECT_DOUBLE_EQ(tyre.secondsToKill.quantile(0.5), 1.5);
  // Quantiles interpolate between neighbours: 0.25 of the way over three values is position 0.5,
  // halfway between 0.5 and 1.5.
  EXPECT_DOUBLE_EQ(tyre.secondsToKill.quantile(0.25), 1.0);
  EXPECT_EQ(s.byCrate.at("Standard").weapons.at("TyreIron").kills, 2);
  EXPECT_EQ(s.byCrate.at("Death").weapons.at("TyreIron").kills, 1);
  EXPECT_EQ(s.byCrate.at("Death").weapons.count("Uzi"), 1u);

  const nlohmann::json numbers = ff::labJson(s, runs);
  EXPECT_EQ(numbers["matches"].size(), 4u);
  // Matches are listed flat in the order of the runs, so index 3 is the Epic run's record, with
  // its missing crate filled in.
  EXPECT_EQ(numbers["matches"][3]["crate"], "Epic");
  EXPECT_EQ(numbers["weapons"]["Uzi"]["kills"], 1);
  EXPECT_EQ(numbers["byCrate"]["Standard"]["matches"], 2);
  EXPECT_EQ(numbers["byCrate"]["Death"]["weapons"]["Uzi"]["kills"], 1);
  EXPECT_EQ(numbers["worstStall"]["seed"], 3);
}

// An empty spread answers 0 rather than failing, so a weapon without kills can still be reported.
// With four values the median falls at position 1.5, halfway between 2 and 3, and quantiles 0 and
// 1 give the ends.
TEST(LabSummary, QuantilesOfNoneOneAndManyValues) {
  EXPECT_DOUBLE_EQ(ff::Spread{}.quantile(0.5), 0.0);
  EXPECT_DOUBLE_EQ(ff::Spread{{7.0}}.quantile(0.9), 7.0);
  const ff::Spread four{{1.0, 2.0, 3.0, 4.0}};
  EXPECT_DOUBLE_EQ(four.quantile(0.0), 1.0);
  EXPECT_DOUBLE_EQ(four.quantile(0.5), 2.5);
  EXPECT_DOUBLE_EQ(four.quantile(1.0), 4.0);
  EXPECT_DOUBLE_EQ(four.mean(), 2.5);
}

TEST(LabCharts, AChartIsAPngOfItsSizeWithItsBarsOnWhite) {
  TempDir dir;
  // One bar with a single part of 10, so its place in the picture can be predicted.
  ff::ChartSpec chart{"Kills", "weapon", "kills", {}, {{"Uzi", {10.0}, {}, false}}};
  ASSERT_TRUE(ff::writeChart(chart, dir.file("kills.png"), 400, 300));
  std::string error;
  const std::optional<eng::PixelImage> image = eng::readImage(dir.file("kills.png"), &error);
  // Asserted because the optional is dereferenced from here on.
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 400);
  EXPECT_EQ(image->height, 300);
  // Two pixels in from the edges, in the margin outside the plot, where only the background can
  // be.
  const auto corner = image->pixel(2, image->height - 2);
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 255);
  EXPECT_EQ(corner[2], 255);
  // The one bar fills the plot's height in the middle of its width.
  const auto bar = image->pixel(200, 200);
  // Loose limits on red and blue rather than an exact colour, so a small change of shade does not
  // break the test.
  EXPECT_LT(bar[0], 100);
  EXPECT_GT(bar[2], 150) << "the first part's blue";

  // The folder is not created on demand: the write fails, and the error must name the file so the
  // user knows which chart is missing.
  const eng::Result refused = ff::writeChart(chart, dir.file("no/such/folder/kills.png"));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("kills.png"), std::string::npos) << refused.error;
}

// Five bins from 0 in steps of 2, with the limit at 8. The value 0.5 falls in the first and 3.0 in
// the second, while 9.0, 9.5 and 50.0 all land in the last, which is open-ended so that extreme
// values are not lost.
TEST(LabCharts, AHistogramCountsValuesIntoBinsAndMarksThosePastTheLimit) {
  const ff::ChartSpec h = ff::histogram("Stalls", "s", ff::Spread{{0.5, 3.0, 9.0, 9.5, 50.0}}, 5, 0.0, 8.0, 2.0);
  // Guards the indexing below, which assumes five bars.
  ASSERT_EQ(h.bars.size(), 5u);
  const struct {
    const char* label;
    double count;
    bool warn;
  } bins[] = {{"0-2", 1, false}, {"2-4", 1, false}, {"4-6", 0, false}, {"6-8", 0, false}, {"8+", 3, true}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(bins[i].label);
    EXPECT_EQ(h.bars[i].label, bins[i].label);
    EXPECT_DOUBLE_EQ(h.bars[i].parts.at(0), bins[i].count);
    // Only the bin that starts at the limit is marked; the 6-8 bin that ends there is not.
    EXPECT_EQ(h.bars[i].warn, bins[i].warn);
  }
}

TEST(LabCharts, ThePageShowsEveryChartAndTheNumbers) {
  TempDir dir;
  const std::vector<ff::LabRun> runs = {
      {{4, ff::CrateType::Death}, {record("Death", 60.0, true, 12.0, 30, {20}, {{"Uzi", {20, 20, 1, 1, {3.0}}}})}}};
  ff::LabSummary s = ff::summarize(runs, 0);
  // The summary is not told how long the runs were, so its caller has to fill this in before the
  // page is written.
  s.runSeconds = 180.0f;
  ASSERT_TRUE(ff::writeLabPage(s, runs, dir.path()));
  std::ifstream page(dir.file("index.html"));
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  for (const char* chart : {"kills.png", "time-to-kill.png", "hits-per-minute.png", "longest-stall.png",
                            "stall-by-crate.png", "match-length.png", "coins.png"}) {
    SCOPED_TRACE(chart);
    // Looks for the bare file name as the source, so the page and its charts can be moved together
    // as one folder.
    EXPECT_NE(html.find(std::string("src=\"") + chart + "\""), std::string::npos);
    // A link alone proves little; the picture must also exist and decode.
    EXPECT_TRUE(eng::readImage(dir.file(chart)));
  }
  // Seconds are shown with one decimal, and the seed and crate are what is needed to play that
  // match again.
  EXPECT_NE(html.find("Longest stall: 12.0 s (seed 4, Death crate)"), std::string::npos);
  const nlohmann::json numbers = nlohmann::json::parse(std::ifstream(dir.file("lab.json")));
  EXPECT_EQ(numbers["weapons"]["Uzi"]["hits"], 20);
}

// The program itself: games played in child processes, read back and charted; bad options refused with
// status 2 before anything runs.
TEST(LabProgram, PlaysTheGamesAndWritesThePageOrRefusesBadOptions) {
  TempDir dir;
  // Order matters: the good run comes first and writes the page, and the checks after the loop
  // read it once the refused runs have been given the same output folder, so a refusal that
  // touched it would show.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* said;
  } cases[] = {
      {"two short games",
       {"--runs", "2", "--seconds", "10", "--crates", "Death,Standard", "--jobs", "2"},
       0,
       "lab: wrote"},
      {"a bad option", {"--runs", "none"}, 2, "--runs needs a number of runs"},
      {"no game program", {"--game", dir.file("missing")}, 2, "is not there or cannot be run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own output file, so the text searched below cannot come from another case.
    const std::string out = dir.file(std::string(c.name) + ".txt");
    std::vector<std::string> args = c.args;
    // Every case gets the same folder, appended after its own options.
    args.insert(args.end(), {"--out", dir.file("page")});
    ChildProcess lab(FLOPFIGHT_LAB_BINARY, args, out);
    ASSERT_TRUE(lab.started());
    // Waits up to 120 s. The result is optional, and an empty one equals no status, so a program
    // that gives no exit status fails here.
    EXPECT_EQ(lab.exitStatus(120.0), std::optional<int>(c.status));
    // Read only after waiting for the program to exit, so that its last lines are in the file.
    std::ifstream said(out);
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
  }
  const nlohmann::json numbers = nlohmann::json::parse(std::ifstream(dir.file("page/lab.json")));
  EXPECT_EQ(numbers["runs"], 2);
  EXPECT_EQ(numbers["failedRuns"], 0);
  // At least two, because a game may play more than one match in its 10 seconds.
  ASSERT_GE(numbers["matches"].size(), 2u) << "each game played a match";
  // Death was typed first, so it is the first run planned. Results must follow the plan even
  // though two games run at once and either may finish first.
  EXPECT_EQ(numbers["matches"][0]["crate"], "Death");
  EXPECT_TRUE(eng::readImage(dir.file("page/kills.png")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("page/runs"))) << "the games' reports are cleared away";
}

}  // namespace
}  // namespace fftest
