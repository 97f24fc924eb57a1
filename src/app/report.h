#pragma once
// The JSON report of a run (--report): the scene, the clock and every entity's pose, plus whatever
// components that implement eng::Reportable add.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/result.h"

namespace eng {
class World;
}

namespace ff {

struct RunFigures {
  double wallSeconds = 0.0;
};

nlohmann::json buildReport(eng::World& world, const RunFigures& figures);

/// Writes the report to `file`, whole or not at all (see eng::writeOutputFile); the failure names the file.
eng::Result writeReport(const nlohmann::json& report, const std::string& file);

}  // namespace ff
