#pragma once
// The JSON report of a run (--report): the scene, the clock and every entity's pose, plus whatever
// components that implement eng::Reportable add.

#include <nlohmann/json.hpp>

namespace eng {
class World;
}

namespace ff {

struct RunFigures {
  double wallSeconds = 0.0;
};

nlohmann::json buildReport(eng::World& world, const RunFigures& figures);

/// Writes the report to `file` (through a temporary file renamed into place). Returns false after
/// logging when it cannot be written.
bool writeReport(const nlohmann::json& report, const std::string& file);

}  // namespace ff
