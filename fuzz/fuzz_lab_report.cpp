// Fuzz target: the balance lab's reader of a game's report. The bytes are read as JSON (as the lab reads
// each run's report file); what the reader takes must lie within its bounds, and the lab's summary and
// numbers of it must be made without a fault.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/lab.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
  if (report.is_discarded()) return 0;
  std::vector<ff::MatchRecord> matches;
  if (!ff::readLabMatches(report, matches)) {
    if (!matches.empty()) std::abort();
    return 0;
  }
  if (matches.size() > ff::MAX_LAB_MATCHES_PER_RUN) std::abort();
  for (const ff::MatchRecord& m : matches) {
    if (!(m.playSeconds >= 0.0 && std::isfinite(m.playSeconds)) || !(m.longestStallSeconds >= 0.0)) std::abort();
    if (m.hits < 0 || m.deaths < 0 || m.weapons.size() > ff::MAX_LAB_WEAPONS) std::abort();
    for (const auto& [name, w] : m.weapons)
      if (name.empty() || name.size() > ff::MAX_LAB_WEAPON_NAME || w.hits < 0 || w.kills < 0) std::abort();
  }
  const std::vector<ff::LabRun> runs = {{{1, ff::CrateType::Standard}, matches}};
  const ff::LabSummary summary = ff::summarize(runs, 0);
  if (summary.all.count != matches.size()) std::abort();
  (void)ff::labJson(summary, runs).dump();
  return 0;
}
