#pragma once
// A component that has state worth checking from outside a run implements this; the run report
// (`--report`) adds what it writes to its entity's entry.

#include <nlohmann/json_fwd.hpp>

namespace eng {

class Reportable {
 public:
  virtual ~Reportable() = default;
  /// Adds fields to `entry`, the JSON object of this component's entity. Keys should be unique to the
  /// component (a component may nest its fields under its own type name).
  virtual void report(nlohmann::json& entry) const = 0;
};

}  // namespace eng
