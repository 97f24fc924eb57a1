#pragma once
// The balance lab: many headless runs of the game's --autoplay bot over seeds and crates, read back
// from their reports and summed up for a designer. This part holds the lab's command line, the reading
// of one run's report (bounded and checked: the lab reads files) and the summary of many runs; the
// program (flopfight-lab) runs the games, and lab_page draws the charts and writes the page.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/match_stats.h"
#include "engine/core/result.h"
#include "match/crate.h"

namespace ff {

/// Most runs one lab plays, and the longest run it asks for (game seconds).
inline constexpr int MAX_LAB_RUNS = 100000;
inline constexpr float MIN_LAB_SECONDS = 10.0f;
inline constexpr float MAX_LAB_SECONDS = 3600.0f;
/// Most games it runs at once.
inline constexpr int MAX_LAB_JOBS = 256;
/// Largest report of one run it reads, bytes: a run's report is about 100 KB.
inline constexpr std::size_t MAX_LAB_REPORT_BYTES = 64u << 20;
/// Most match records and weapons one run's report may hold, and the longest weapon name.
inline constexpr std::size_t MAX_LAB_MATCHES_PER_RUN = 10000;
inline constexpr std::size_t MAX_LAB_WEAPONS = 64;
inline constexpr std::size_t MAX_LAB_WEAPON_NAME = 64;
/// Matches shorter than this (game seconds) are left out of the hits-per-minute figure: a match cut
/// by the run's end after a few seconds says nothing about a rate.
inline constexpr double LAB_MIN_RATE_SECONDS = 10.0;

struct LabOptions {
  /// Runs to play; each run is a fresh game from the menu for `seconds` of game time.
  int runs = 100;
  float seconds = 180.0f;
  /// The crates the runs are spread over, each seed playing each crate.
  std::vector<CrateType> crates = {CrateType::Standard, CrateType::Epic, CrateType::Destruction, CrateType::Death};
  std::uint64_t firstSeed = 1;
  /// Games at once; 0 for one per core.
  int jobs = 0;
  /// Where the page, the charts and the numbers go.
  std::string outDir = "balance-lab";
  /// The game program; empty for the one beside the lab.
  std::string game;
  bool help = false;
};

struct LabParse {
  LabOptions options;
  /// Empty when the command line is good; otherwise the message for the user.
  std::string error;
};

LabParse parseLabOptions(const std::vector<std::string>& args);
std::string labUsage(const std::string& program);

/// One planned run: its seed and crate.
struct LabRunPlan {
  std::uint64_t seed = 0;
  CrateType crate = CrateType::Standard;
};
/// Run i plays crate i mod k on seed firstSeed + i / k, so every seed plays every crate.
std::vector<LabRunPlan> planRuns(const LabOptions& options);

/// The game's command line for one run (without the program's name).
std::vector<std::string> runArguments(const LabRunPlan& plan, float seconds, const std::string& reportFile);

/// The match records of a run's report ("match"."matches"), every value checked: numbers finite and
/// within bounds, at most MAX_LAB_MATCHES_PER_RUN records and MAX_LAB_WEAPONS weapons each.
eng::Result readLabMatches(const nlohmann::json& report, std::vector<MatchRecord>& out);
/// The same from a report file of at most MAX_LAB_REPORT_BYTES.
eng::Result readLabReportFile(const std::string& file, std::vector<MatchRecord>& out);

/// Sorted values and the figures a chart shows of them.
struct Spread {
  std::vector<double> values;
  double mean() const;
  /// The value below which `share` (0..1) of the values lie; 0 for none.
  double quantile(double share) const;
  double max() const { return values.empty() ? 0.0 : values.back(); }
};

struct LabWeapon {
  std::int64_t hits = 0;
  std::int64_t damage = 0;
  std::int64_t kills = 0;
  std::int64_t playerKills = 0;
  Spread secondsToKill;
};

/// Per match: the figures the page charts.
struct LabMatches {
  std::size_t count = 0;
  std::size_t ended = 0;
  Spread playSeconds;
  /// The same split: matches the player's death ended, and matches the run's end cut short.
  Spread endedPlaySeconds;
  Spread cutPlaySeconds;
  Spread longestStall;
  Spread coins;
  /// Only matches of at least LAB_MIN_RATE_SECONDS.
  Spread hitsPerMinute;
  /// What each weapon did in these matches.
  std::map<std::string, LabWeapon> weapons;
};

/// The worst stall of the lab and where it was.
struct LabStall {
  double seconds = 0.0;
  std::uint64_t seed = 0;
  std::string crate;
};

struct LabSummary {
  std::size_t runs = 0;
  std::size_t failedRuns = 0;
  double wallSeconds = 0.0;
  float runSeconds = 0.0f;
  LabMatches all;
  std::map<std::string, LabMatches> byCrate;
  LabStall worstStall;
  /// Matches with a stall longer than LAB_STALL_LIMIT.
  std::size_t stallsOverLimit = 0;
};

/// The longest stretch without a change of hit points a match should have, seconds.
inline constexpr double LAB_STALL_LIMIT = 8.0;

/// One finished run of the lab.
struct LabRun {
  LabRunPlan plan;
  std::vector<MatchRecord> matches;
};

/// Sums the runs up (`failed` runs that gave no report).
LabSummary summarize(const std::vector<LabRun>& runs, std::size_t failed);

/// The numbers of the page: the summary, and per run each match's figures.
nlohmann::json labJson(const LabSummary& summary, const std::vector<LabRun>& runs);

/// A crate's name as the game writes it.
std::string crateName(CrateType type);

}  // namespace ff
