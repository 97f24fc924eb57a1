// The world's stored settings: the SQLite file the world is configured with, or memory.

#include <memory>

#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"

namespace eng {
namespace {

// Leaves the constructor with a store in place: an empty path goes straight to memory, and a file
// that cannot be opened does so after a warning.
class SettingsHolder : public WorldSystem {
 public:
  explicit SettingsHolder(World& world) : WorldSystem(world) {
    const std::string& path = world.config().settingsPath;
    if (!path.empty()) settings = openSqliteSettings(path);
    if (!settings) {
      if (!path.empty()) log::warning("stored settings unavailable at " + path + "; this run keeps them in memory");
      settings = makeMemorySettings();
    }
  }
  std::unique_ptr<Settings> settings;
};

const SystemRegistration<SettingsHolder> registration(SystemRank::STORE);

}  // namespace

// Needs the holder system to exist. The reference dies when replaceSettings() swaps the store.
Settings& World::settings() { return *findSystem<SettingsHolder>()->settings; }

// Null is ignored, so settings() can keep dereferencing the pointer.
void World::replaceSettings(std::unique_ptr<Settings> settings) {
  if (settings) findSystem<SettingsHolder>()->settings = std::move(settings);
}

}  // namespace eng
