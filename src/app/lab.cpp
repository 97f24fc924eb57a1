// The balance lab's command line, its reading of run reports and its summary.

#include "app/lab.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

#include "app/command_line.h"
#include "engine/core/data_number.h"

namespace ff {
namespace {

/// Largest count and game time a report's match may claim: far past any run the lab makes.
constexpr double MAX_COUNT = 1e12;
constexpr double MAX_GAME_SECONDS = 1e7;
/// Most coin awards and kill times one match may list.
constexpr std::size_t MAX_LIST = 1000000;

// The exact, case-sensitive reverse of crateName, used for both the command line and the reports;
// nothing when the table has no such name.
std::optional<CrateType> crateNamed(const std::string& name) {
  for (const auto& [each, type] : eng::EnumNames<CrateType>::values)
    if (name == each) return type;
  return std::nullopt;
}

// The names as the error messages show them, taken from the enum's table so that a new crate
// appears by itself.
std::string crateList() {
  std::string names;
  for (const auto& [name, type] : eng::EnumNames<CrateType>::values)
    names += (names.empty() ? "" : ", ") + std::string(name);
  return names;
}

/// A whole number of `key` within 0..MAX_COUNT.
bool readCount(const nlohmann::json& m, const char* key, std::int64_t& out, std::string& error) {
  // A missing key is no error and leaves `out` as it was.
  if (!m.contains(key)) return true;
  const nlohmann::json& v = m[key];
  // The type is checked first, since get throws on a value that is not a number. The range is
  // compared as a double, so an unsigned number beyond int64 is refused before the conversion
  // below could wrap it.
  if (!v.is_number_integer() || v.get<double>() < 0.0 || v.get<double>() > MAX_COUNT) {
    error = std::string("\"") + key + "\" is not a count from 0 to 1e12";
    return false;
  }
  out = v.get<std::int64_t>();
  return true;
}

// `what` opens the message, so callers pass the quoted key or a phrase that names the weapon.
// `out` is written only on success.
bool readSeconds(const nlohmann::json& v, const std::string& what, double& out, std::string& error) {
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0 ||
      v.get<double>() > MAX_GAME_SECONDS) {
    error = what + " is not a number of seconds from 0 to 1e7";
    return false;
  }
  out = v.get<double>();
  return true;
}

bool readWeapon(const std::string& name, const nlohmann::json& w, WeaponFigures& f, std::string& error) {
  // Printable ASCII without spaces. Bytes of other UTF-8 characters fail whether char is signed
  // (below zero) or unsigned (above 127). The refused name is left out of the message because it
  // may be long or unprintable.
  if (name.empty() || name.size() > MAX_LAB_WEAPON_NAME ||
      !std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; })) {
    error = "a weapon's name is empty, longer than " + std::to_string(MAX_LAB_WEAPON_NAME) +
            " characters or not plain text";
    return false;
  }
  if (!w.is_object()) {
    error = "weapon " + name + " is not an object";
    return false;
  }
  // The first bad count ends the chain and has filled `error`, which then gets the weapon's name
  // in front.
  if (!readCount(w, "hits", f.hits, error) || !readCount(w, "damage", f.damage, error) ||
      !readCount(w, "kills", f.kills, error) || !readCount(w, "playerKills", f.playerKills, error)) {
    error = "weapon " + name + ": " + error;
    return false;
  }
  if (w.contains("secondsToKill")) {
    const nlohmann::json& list = w["secondsToKill"];
    if (!list.is_array() || list.size() > MAX_LIST) {
      error = "weapon " + name + ": \"secondsToKill\" is not a list of at most 1000000 numbers";
      return false;
    }
    // A bad entry leaves the earlier ones in `f`; that does no harm because readLabMatches drops
    // the whole run's records on failure.
    for (const nlohmann::json& v : list) {
      double s = 0.0;
      if (!readSeconds(v, "weapon " + name + ": a time to kill", s, error)) return false;
      f.secondsToKill.push_back(s);
    }
  }
  return true;
}

// Only "playSeconds" is required; the other keys may be missing and then leave the record's fields
// as they were. Expects `error` to be empty on entry and may leave `r` half filled when it returns
// false.
bool readMatch(const nlohmann::json& m, MatchRecord& r, std::string& error) {
  if (!m.is_object()) {
    error = "a match record is not an object";
    return false;
  }
  if (!m.contains("playSeconds") || !readSeconds(m["playSeconds"], "\"playSeconds\"", r.playSeconds, error)) {
    // With the key missing, readSeconds was never called and `error` is still empty; otherwise its
    // own message stands.
    if (error.empty()) error = "a match record has no \"playSeconds\"";
    return false;
  }
  if (m.contains("longestStallSeconds") &&
      !readSeconds(m["longestStallSeconds"], "\"longestStallSeconds\"", r.longestStallSeconds, error))
    return false;
  // Missing or null leaves the crate's name empty, which summarize and labJson replace with the
  // planned crate.
  if (m.contains("crate") && !m["crate"].is_null()) {
    if (!m["crate"].is_string() || !crateNamed(m["crate"].get<std::string>())) {
      error = "\"crate\" is not one of " + crateList();
      return false;
    }
    r.crate = m["crate"].get<std::string>();
  }
  if (m.contains("ended")) {
    if (!m["ended"].is_boolean()) {
      error = "\"ended\" is not true or false";
      return false;
    }
    r.ended = m["ended"].get<bool>();
  }
  if (!readCount(m, "hits", r.hits, error) || !readCount(m, "deaths", r.deaths, error)) return false;
  if (m.contains("awards")) {
    const nlohmann::json& awards = m["awards"];
    if (!awards.is_array() || awards.size() > MAX_LIST) {
      error = "\"awards\" is not a list of at most 1000000 coin awards";
      return false;
    }
    for (const nlohmann::json& a : awards) {
      // Awards may be negative. The limit of 1e9 either way keeps each within int32, whose largest
      // value is 2147483647.
      if (!a.is_number_integer() || std::fabs(a.get<double>()) > 1e9) {
        error = "a coin award is not a whole number from -1e9 to 1e9";
        return false;
      }
      r.awards.push_back(a.get<std::int32_t>());
    }
  }
  if (m.contains("weapons")) {
    const nlohmann::json& weapons = m["weapons"];
    if (!weapons.is_object() || weapons.size() > MAX_LAB_WEAPONS) {
      error = "\"weapons\" is not an object of at most " + std::to_string(MAX_LAB_WEAPONS) + " weapons";
      return false;
    }
    // The entry is made before its name is checked; a refused name disappears with the record.
    for (const auto& [name, w] : weapons.items())
      if (!readWeapon(name, w, r.weapons[name], error)) return false;
  }
  return true;
}

// Adds one match to a group: counts are summed and samples appended in arrival order. sortMatches
// must run after the last match and before quantiles are taken.
void addMatch(LabMatches& to, const MatchRecord& m) {
  ++to.count;
  if (m.ended) ++to.ended;
  to.playSeconds.values.push_back(m.playSeconds);
  (m.ended ? to.endedPlaySeconds : to.cutPlaySeconds).values.push_back(m.playSeconds);
  to.longestStall.values.push_back(m.longestStallSeconds);
  // Summed as a double, since many awards could overflow int32. Even 1000000 awards of 1e9 make
  // 1e15, which a double still holds exactly.
  double coins = 0.0;
  for (std::int32_t a : m.awards) coins += a;
  to.coins.values.push_back(coins);
  // A very short match would give a wild rate, so it adds none, and this spread may hold fewer
  // values than there are matches. In a match long enough, 30 hits in 90 s count as 20 a minute.
  if (m.playSeconds >= LAB_MIN_RATE_SECONDS)
    to.hitsPerMinute.values.push_back(static_cast<double>(m.hits) * 60.0 / m.playSeconds);
  for (const auto& [name, f] : m.weapons) {
    LabWeapon& w = to.weapons[name];
    w.hits += f.hits;
    w.damage += f.damage;
    w.kills += f.kills;
    w.playerKills += f.playerKills;
    // Times to kill are pooled over the matches, so a match with many kills weighs more in the
    // weapon's spread than one with few.
    w.secondsToKill.values.insert(w.secondsToKill.values.end(), f.secondsToKill.begin(), f.secondsToKill.end());
  }
}

// Puts every spread of the group in rising order, as Spread::quantile needs. A spread added to
// LabMatches and filled by addMatch must be listed here too, or its median would depend on the
// order of the runs.
void sortMatches(LabMatches& m) {
  for (Spread* s :
       {&m.playSeconds, &m.endedPlaySeconds, &m.cutPlaySeconds, &m.longestStall, &m.coins, &m.hitsPerMinute})
    std::sort(s->values.begin(), s->values.end());
  for (auto& [name, w] : m.weapons) std::sort(w.secondsToKill.values.begin(), w.secondsToKill.values.end());
}

// Expects sorted values. An empty spread has a mean and median of 0, so "count" is what tells it
// from real zeros.
nlohmann::json spreadJson(const Spread& s) {
  return {{"count", s.values.size()},
          {"mean", s.mean()},
          {"median", s.quantile(0.5)},
          {"p90", s.quantile(0.9)},
          {"max", s.max()}};
}

nlohmann::json weaponsJson(const std::map<std::string, LabWeapon>& weapons) {
  // Starts as an object so that a group without weapons is written as {} and not as null.
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, w] : weapons)
    out[name] = {{"hits", w.hits},
                 {"damage", w.damage},
                 {"kills", w.kills},
                 {"playerKills", w.playerKills},
                 {"secondsToKill", spreadJson(w.secondsToKill)}};
  return out;
}

// The form shared by the whole set and each crate's part. Play time is written for all matches
// together; its split into ended and cut ones is not in this JSON.
nlohmann::json matchesJson(const LabMatches& m) {
  return {{"matches", m.count},
          {"weapons", weaponsJson(m.weapons)},
          {"ended", m.ended},
          {"playSeconds", spreadJson(m.playSeconds)},
          {"longestStallSeconds", spreadJson(m.longestStall)},
          {"coins", spreadJson(m.coins)},
          {"hitsPerMinute", spreadJson(m.hitsPerMinute)}};
}

}  // namespace

// A value without a name in the table falls back to "Standard", so runArguments always has a crate
// to pass on.
std::string crateName(CrateType type) {
  for (const auto& [name, each] : eng::EnumNames<CrateType>::values)
    if (each == type) return name;
  return "Standard";
}

// The table holds pointers and references into `result`, so it must not outlive this call. Options
// read before a bad one are already stored, which is why callers look at `error` first; a bad
// option therefore also wins over --help.
LabParse parseLabOptions(const std::vector<std::string>& args) {
  LabParse result;
  LabOptions& o = result.options;
  OptionTable table;
  table.flags = {{"--help", &o.help}, {"-h", &o.help}};
  table.valued = {
      {"--runs",
       [&](const std::string& v) {
         std::uint64_t n = 0;
         // Checked as a 64-bit number before the cast, so that a huge value cannot shrink into the
         // allowed range.
         if (!parseWhole(v, n) || n < 1 || n > static_cast<std::uint64_t>(MAX_LAB_RUNS))
           return "needs a number of runs from 1 to " + std::to_string(MAX_LAB_RUNS);
         o.runs = static_cast<int>(n);
         return std::string();
       }},
      {"--seconds",
       [&](const std::string& v) {
         float s = 0.0f;
         // parseFloat has already refused NaN and infinity, so the two comparisons cover every
         // other value.
         if (!parseFloat(v, s) || s < MIN_LAB_SECONDS || s > MAX_LAB_SECONDS)
           return "needs game seconds per run from " + eng::describeNumber(MIN_LAB_SECONDS) + " to " +
                  eng::describeNumber(MAX_LAB_SECONDS);
         o.seconds = s;
         return std::string();
       }},
      {"--crates",
       [&](const std::string& v) {
         std::vector<CrateType> crates;
         std::stringstream list(v);
         std::string name;
         while (std::getline(list, name, ',')) {
           const std::optional<CrateType> type = crateNamed(name);
           // An empty piece, as in "Epic,,Death", names no crate and is refused here, as is a
           // crate listed twice.
           if (!type || std::find(crates.begin(), crates.end(), *type) != crates.end())
             return "needs crates separated by commas, each once, of " + crateList();
           crates.push_back(*type);
         }
         // getline gives no last empty piece for "Epic,", so the closing comma is looked for by
         // itself. An empty `v` leaves `crates` empty, and the test ends before back() is called
         // on it.
         if (crates.empty() || v.back() == ',') return "needs crates separated by commas, each once, of " + crateList();
         // The default list is replaced only once the whole new one is good.
         o.crates = std::move(crates);
         return std::string();
       }},
      {"--first-seed",
       [&](const std::string& v) {
         // The runs' seeds count up from it and must not wrap.
         if (!parseWhole(v, o.firstSeed) || o.firstSeed > std::numeric_limits<std::uint64_t>::max() - MAX_LAB_RUNS)
           return std::string("needs a non-negative whole number below 2^64 - 100000");
         return std::string();
       }},
      {"--jobs",
       [&](const std::string& v) {
         std::uint64_t n = 0;
         // 0 is refused here because main reads a jobs value of 0 as one game per core.
         if (!parseWhole(v, n) || n < 1 || n > static_cast<std::uint64_t>(MAX_LAB_JOBS))
           return "needs a number of games at once from 1 to " + std::to_string(MAX_LAB_JOBS);
         o.jobs = static_cast<int>(n);
         return std::string();
       }},
      {"--out",
       [&](const std::string& v) {
         if (v.empty()) return std::string("needs a folder");
         o.outDir = v;
         return std::string();
       }},
      {"--game",
       [&](const std::string& v) {
         // An empty name is refused here because main takes it to mean the game beside the lab.
         if (v.empty()) return std::string("needs the game program's file");
         o.game = v;
         return std::string();
       }},
  };
  result.error = readOptions(args, table);
  return result;
}

// The limits and defaults are typed into the text, so a change to a constant or to a default of
// LabOptions must be made here as well.
std::string labUsage(const std::string& program) {
  return "Usage: " + program +
         " [options]\n"
         "The balance lab: plays headless --autoplay games on every core over seeds and crates and writes\n"
         "a page of charts (index.html with PNG pictures) and the numbers (lab.json) into a folder.\n\n"
         "Options:\n"
         "  --runs N          games to play, 1 to 100000 (default 100); each starts in the menu, and a\n"
         "                    player's death starts the next match of the same game\n"
         "  --seconds S       game seconds per game, 10 to 3600 (default 180)\n"
         "  --crates A,B      the crates the bot opens, spread over the games, each seed playing each\n"
         "                    (default Standard,Epic,Destruction,Death)\n"
         "  --first-seed N    seed of the first games; the next ones count up (default 1)\n"
         "  --jobs N          games at once, 1 to 256 (default: one per core)\n"
         "  --out DIR         the folder for the page, charts and numbers (default balance-lab)\n"
         "  --game FILE       the game program (default: flopfight beside this program)\n"
         "  --help            show this text\n";
}

// Goes through all crates with one seed before the next seed, so that crates are compared on equal
// seeds. With four crates and first seed 1, run 5 gets seed 1 + 5 / 4 = 2 and crate 5 % 4 = 1, the
// second. A number of runs that is no multiple of the crates leaves the last seed with only some
// of them.
std::vector<LabRunPlan> planRuns(const LabOptions& options) {
  std::vector<LabRunPlan> plans;
  // At least 1, since an empty crate list would otherwise divide by zero below; each run then has
  // its own seed and the Standard crate.
  const std::size_t k = std::max<std::size_t>(1, options.crates.size());
  for (int i = 0; i < options.runs; ++i) {
    const auto at = static_cast<std::size_t>(i);
    plans.push_back(
        {options.firstSeed + at / k, options.crates.empty() ? CrateType::Standard : options.crates[at % k]});
  }
  return plans;
}

// main puts the game's path in front of these. The report's file must differ between runs, because
// several games write at once.
std::vector<std::string> runArguments(const LabRunPlan& plan, float seconds, const std::string& reportFile) {
  // From the menu, skipping the loading screen: the bot opens the crate there.
  return {"--headless", "--autoplay",
          "--scene",    "StartScene",
          "--crate",    crateName(plan.crate),
          "--seed",     std::to_string(plan.seed),
          "--seconds",  eng::describeNumber(seconds),
          "--report",   reportFile};
}

// All or nothing: `out` holds every match of the report on success and is empty on failure, so a
// run with one bad record adds nothing to the summary.
eng::Result readLabMatches(const nlohmann::json& report, std::vector<MatchRecord>& out) {
  out.clear();
  if (!report.is_object()) return eng::Result::failure("the report is not an object");
  // A run that never reached a match has no "match" part: no matches.
  if (!report.contains("match") || report["match"].is_null()) return eng::Result::success();
  const nlohmann::json& match = report["match"];
  if (!match.is_object() || !match.contains("matches") || !match["matches"].is_array())
    return eng::Result::failure("\"match\" has no list of \"matches\"");
  const nlohmann::json& list = match["matches"];
  // Checked before any record is read, so an oversized list costs no further work.
  if (list.size() > MAX_LAB_MATCHES_PER_RUN)
    return eng::Result::failure("more than " + std::to_string(MAX_LAB_MATCHES_PER_RUN) + " matches in one run");
  for (std::size_t i = 0; i < list.size(); ++i) {
    MatchRecord r;
    std::string error;
    if (!readMatch(list[i], r, error)) {
      out.clear();
      // Matches are numbered from 1 in the message.
      return eng::Result::failure("match " + std::to_string(i + 1) + ": " + error);
    }
    out.push_back(std::move(r));
  }
  return eng::Result::success();
}

eng::Result readLabReportFile(const std::string& file, std::vector<MatchRecord>& out) {
  out.clear();
  std::ifstream in(file, std::ios::binary);
  if (!in) return eng::Result::failure("cannot read " + file);
  std::string text;
  char chunk[1 << 16];
  // The last read usually falls short and fails, yet has delivered bytes, so gcount decides
  // whether to go on. A file of 100000 bytes comes as 65536, then 34464, then 0, which ends the
  // loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so that no more than the limit and one chunk is ever held.
    if (text.size() > MAX_LAB_REPORT_BYTES)
      return eng::Result::failure(file + " is larger than " + std::to_string(MAX_LAB_REPORT_BYTES >> 20) + " MB");
  }
  // With exceptions turned off, bad text gives a discarded value to test for instead of a throw
  // that would end the lab.
  nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
  if (report.is_discarded()) return eng::Result::failure(file + " is not JSON");
  eng::Result read = readLabMatches(report, out);
  if (!read) return eng::Result::failure(file + ": " + read.error);
  return read;
}

// Works in any order, unlike quantile; 0 when there are no values.
double Spread::mean() const {
  if (values.empty()) return 0.0;
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

// Needs sorted values and interpolates between the two neighbours of the wanted place. For 10, 20,
// 40, 80, 100 and a share of 0.9, the place is 0.9 * 4 = 3.6, so the result is 80 + (100 - 80) *
// 0.6 = 92.
double Spread::quantile(double share) const {
  if (values.empty()) return 0.0;
  const double at = std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(at));
  // At a share of 1 the place is the last value and there is none above, so the last stands for
  // both.
  const std::size_t above = std::min(values.size() - 1, below + 1);
  const double t = at - static_cast<double>(below);
  return values[below] + (values[above] - values[below]) * t;
}

// Failed runs enter only the two run counts. The wall time and seconds per run are not known here;
// main fills them in before the page is written.
LabSummary summarize(const std::vector<LabRun>& runs, std::size_t failed) {
  LabSummary s;
  s.runs = runs.size() + failed;
  s.failedRuns = failed;
  for (const LabRun& run : runs)
    for (const MatchRecord& m : run.matches) {
      // Each match is added twice, to the whole and to its crate's group, so the groups' counts
      // add up to the whole.
      addMatch(s.all, m);
      // A match's own crate; the planned one for a record that names none.
      addMatch(s.byCrate[m.crate.empty() ? crateName(run.plan.crate) : m.crate], m);
      if (m.longestStallSeconds > LAB_STALL_LIMIT) ++s.stallsOverLimit;
      // Strictly longer, so among equal stalls the first in the runs' order is kept, and its seed
      // and crate let that game be played again.
      if (m.longestStallSeconds > s.worstStall.seconds)
        s.worstStall = {m.longestStallSeconds, run.plan.seed, m.crate.empty() ? crateName(run.plan.crate) : m.crate};
    }
  // Only now, after the last match, can the spreads be put in order.
  sortMatches(s.all);
  for (auto& [name, m] : s.byCrate) sortMatches(m);
  return s;
}

// Needs a summary that is already sorted and has its times filled in. `runs` must be the list it
// was made from, or the matches listed at the end would not agree with the totals.
nlohmann::json labJson(const LabSummary& s, const std::vector<LabRun>& runs) {
  nlohmann::json out;
  out["runs"] = s.runs;
  out["failedRuns"] = s.failedRuns;
  out["runSeconds"] = s.runSeconds;
  out["wallSeconds"] = s.wallSeconds;
  out["stallLimitSeconds"] = LAB_STALL_LIMIT;
  out["matchesOverStallLimit"] = s.stallsOverLimit;
  out["worstStall"] = {{"seconds", s.worstStall.seconds}, {"seed", s.worstStall.seed}, {"crate", s.worstStall.crate}};
  out["all"] = matchesJson(s.all);
  nlohmann::json crates = nlohmann::json::object();
  for (const auto& [name, m] : s.byCrate) crates[name] = matchesJson(m);
  out["byCrate"] = std::move(crates);
  // The same table that "all" holds, repeated at the top level.
  out["weapons"] = weaponsJson(s.all.weapons);
  // Stays an empty list, not null, when no match was played.
  nlohmann::json list = nlohmann::json::array();
  for (const LabRun& run : runs)
    for (const MatchRecord& m : run.matches) {
      double coins = 0.0;
      for (std::int32_t a : m.awards) coins += a;
      // One flat row per match with the seed it was planned with, so a striking match can be
      // traced to its game; matches of one game share a seed and follow each other in the order
      // played in the report.
      list.push_back({{"seed", run.plan.seed},
                      {"crate", m.crate.empty() ? crateName(run.plan.crate) : m.crate},
                      {"playSeconds", m.playSeconds},
                      {"ended", m.ended},
                      {"longestStallSeconds", m.longestStallSeconds},
                      {"hits", m.hits},
                      {"deaths", m.deaths},
                      {"coins", coins}});
    }
  out["matches"] = std::move(list);
  return out;
}

}  // namespace ff
