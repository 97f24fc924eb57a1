#pragma once
// A stand-in for the menu as the match layer sees it (MenuLink: the mode toggle, the loading bar, the coin
// label), and an assets folder whose build list starts with a small menu scene that carries it, the game
// state and a launcher, followed by the shipped match scenes: the road menu -> match -> menu in tests.

#include <filesystem>
#include <string>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "match/game_manager.h"
#include "match/menu_link.h"
#include "match/stored_keys.h"
#include "support/temp_dir.h"

namespace fftest {

/// The menu's part that the match reaches: its multi-player toggle, stored as the player mode as the menu
/// stores it, and counts of the calls it gets.
class MenuDouble : public ff::MenuLink {
 public:
  /// The multi-player toggle.
  bool multiPlayer = false;
  int setPlayerModeCalls = 0;
  int setCoinsCalls = 0;
  /// The game state's updatedCoins when the coin label was last set.
  std::int32_t coinsShown = -1;

  void SetCoins() override {
    ++setCoinsCalls;
    if (ff::Game_Manager* state = ff::Game_Manager::Instance(world())) coinsShown = state->updatedCoins;
  }
  void SetOnlineMode() override {
    onlineMode = multiPlayer;
    const std::int32_t mode = multiPlayer ? 1 : 0;
    (void)world().settings().setInt(ff::PLAYER_MODE_KEY, mode);
    if (ff::Game_Manager* state = ff::Game_Manager::Instance(world())) state->PlayerMode = mode;
  }
  /// The last connection problem the launcher reported.
  std::string problem;
  void ShowConnectionProblem(const std::string& message) override { problem = message; }
  void SetPlayerMode() override {
    ++setPlayerModeCalls;
    ff::Game_Manager* state = ff::Game_Manager::Instance(world());
    multiPlayer = state && state->PlayerMode != 0;
    SetOnlineMode();
  }

 protected:
  void awake() override { publishMenu(); }
};

inline const eng::ComponentRegistration<MenuDouble> menuDoubleRegistration("TestMenuDouble", [](auto& type) {
  type.field("multiPlayer", &MenuDouble::multiPlayer);
});

/// The shipped data with a menu scene of its own: build index 0 and 1 "Menu" (the menu double, a game
/// state and a launcher), then "MainGame" and "MainGame_off", as the real build order has them.
class MenuAssets {
 public:
  MenuAssets() {
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(FLOPFIGHT_SOURCE_DIR) / "assets";
    for (const auto& entry : fs::directory_iterator(shipped))
      if (entry.path().filename() != "scenes")
        fs::create_directory_symlink(entry.path(), dir.file(entry.path().filename()));
    fs::create_directories(dir.file("scenes"));
    for (const char* scene : {"MainGame.json", "MainGame_off.json"})
      fs::create_symlink(shipped / "scenes" / scene, dir.file(std::string("scenes/") + scene));
    dir.write("scenes/Menu.json", R"({"name": "Menu", "entities": [
        {"name": "Menu", "components": [{"type": "TestMenuDouble"}]},
        {"name": "GameManager", "components": [{"type": "Game_Manager"}]},
        {"name": "Launcher", "components": [{"type": "Launcher_Rag"}]}]})");
    dir.write("scenes/build.json", R"({"scenes": ["Menu", "Menu", "MainGame", "MainGame_off"]})");
  }

  eng::WorldConfig config() const {
    eng::WorldConfig c;
    c.assetsDir = dir.path();
    return c;
  }

  TempDir dir;
};

}  // namespace fftest
