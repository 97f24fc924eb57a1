/*
 * Turns the world's state at the moment of the call into one JSON value, and writes such a value
 * out as a separate step. Scene and clock figures come first, then one entry per named entity
 * found by walking down from each root, then the match. The real time is passed in by the caller,
 * because the world's clock counts game time.
 */
#include "app/report.h"

#include "app/match_stats.h"

#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/reportable.h"
#include "engine/core/world.h"

namespace ff {

nlohmann::json buildReport(eng::World& world, const RunFigures& figures) {
  nlohmann::json report;
  report["scene"] = world.scenes().activeScene().name;
  report["buildIndex"] = world.scenes().activeScene().buildIndex;
  report["gameSeconds"] = world.clock().time();
  report["frames"] = world.clock().frameCount();
  report["fixedSteps"] = world.fixedStepCount();
  report["wallSeconds"] = figures.wallSeconds;
  report["timeScale"] = world.clock().timeScale();
  nlohmann::json objects = nlohmann::json::array();
  for (eng::Entity* root : world.roots()) {
    root->walk(eng::Inactive::Include, [&](const eng::Entity& e) {
      if (e.name().empty()) return true;
      nlohmann::json entry;
      entry["path"] = e.path();
      entry["active"] = e.activeInHierarchy();
      eng::Vec3 p = e.transform().position();
      entry["position"] = {p.x, p.y, p.z};
      entry["rotation"] = e.transform().angle();
      // Components add to the same entry, so one that assigns "path" or "position" replaces the
      // value set above.
      for (auto& c : e.components())
        if (auto* r = dynamic_cast<const eng::Reportable*>(c.get())) r->report(entry);
      objects.push_back(std::move(entry));
      return true;
    });
  }
  report["objects"] = std::move(objects);
  // The "match" key is absent when no MatchStats is installed or it has recorded no match.
  if (const MatchStats* stats = world.findSystem<MatchStats>(); stats && !stats->matches().empty())
    report["match"] = stats->report();
  return report;
}

eng::Result writeReport(const nlohmann::json& report, const std::string& file) {
  return eng::writeOutputFile(file, report.dump(2) + "\n");
}

}  // namespace ff
