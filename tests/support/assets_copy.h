#pragma once
// The shipped assets copied into a scratch folder, so that a test can change one file and load the rest
// as they ship.

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace fftest {

class AssetsCopy {
 public:
  AssetsCopy() {
    std::filesystem::copy(std::string(FLOPFIGHT_SOURCE_DIR) + "/assets", dir_.path(),
                          std::filesystem::copy_options::recursive);
  }
  const TempDir& dir() const { return dir_; }
  /// Reads `file` (relative to the assets folder), lets `change` edit it and writes it back.
  void edit(const std::string& file, const std::function<void(nlohmann::json&)>& change) const {
    std::string path = dir_.file(file);
    nlohmann::json j = nlohmann::json::parse(std::ifstream(path));
    change(j);
    std::ofstream(path) << j.dump(1);
  }

 private:
  TempDir dir_;
};

/// The component of `type` in an entity's JSON; throws when it has none (the test's data is wrong).
inline nlohmann::json& componentOf(nlohmann::json& entity, const std::string& type) {
  for (nlohmann::json& c : entity["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("no " + type);
}

}  // namespace fftest
