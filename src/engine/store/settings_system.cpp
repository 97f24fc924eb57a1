// The world's stored settings: the SQLite file the world is configured with, or memory.

#include <memory>

#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"

namespace eng {
namespace {

class SettingsHolder : public WorldSystem {
 public:
  explicit SettingsHolder(World& world) : WorldSystem(world) {
    const std::string& path = world.config().settingsPath;
    if (!path.empty()) settings = openSqliteSettings(path);
    if (!settings && !path.empty()) {
      // The reason travels with the store, so that what depends on keeping a value (the coins) can
      // say it is not kept instead of claiming success.
      log::warning("stored settings unavailable at " + path + "; this run keeps them in memory");
      settings = makeMemorySettings("the settings file " + path + " cannot be opened");
    }
    if (!settings) settings = makeMemorySettings();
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
