// Background music: the theme loops in the music group, plays on without a break into a scene whose
// player asks for the same theme, gives way to another theme, and stops once no player is left.

#include "menu/music_player.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/scenes.h"
#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "menu/sound_settings.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

std::string sceneWithMusic(const char* clip) {
  return std::string(R"({"entities": [{"template": "Audio/Music", "name": "Music", "MusicPlayer": {"clip": ")") + clip +
         R"("}}]})";
}

class Music : public ::testing::Test {
 protected:
  Music() {
    // The shipped themes and the shipped template, in a folder of scenes of the test's own.
    const std::filesystem::path assets = std::filesystem::path(FLOPFIGHT_SOURCE_DIR) / "assets";
    for (const char* theme : {"MenuTheme", "MatchTheme"}) {
      std::filesystem::create_directories(dir.file("sounds/Music"));
      std::filesystem::copy_file(assets / "sounds/Music" / (std::string(theme) + ".wav"),
                                 dir.file("sounds/Music/" + std::string(theme) + ".wav"));
    }
    std::filesystem::create_directories(dir.file("templates/Audio"));
    std::filesystem::copy_file(assets / "templates/Audio/Music.json", dir.file("templates/Audio/Music.json"));
    dir.write("scenes/Loading.json", sceneWithMusic("Music/MenuTheme"));
    dir.write("scenes/StartScene.json", sceneWithMusic("Music/MenuTheme"));
    dir.write("scenes/MainGame_off.json", sceneWithMusic("Music/MatchTheme"));
    dir.write("scenes/Quiet.json", R"({"entities": []})");
    world = std::make_unique<eng::World>(eng::WorldConfig{dir.path(), "", 1, true});
  }
  void go(const char* scene) {
    ASSERT_TRUE(world->scenes().loadSceneNow(scene));
    world->frame(1.0f / 60.0f);
  }
  std::uint64_t playing() const { return ff::MusicPlayer::currentPlay(*world); }
  const eng::PlayRecord& last() const { return world->audio().played().back(); }

  TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(Music, TheThemeLoopsInTheMusicGroupUnderTheMusicVolume) {
  go("Loading");
  ASSERT_NE(playing(), 0u);
  EXPECT_EQ(last().clip, "MenuTheme");
  EXPECT_TRUE(last().loop);
  EXPECT_EQ(last().group, eng::SoundGroup::Music);
  // The template's 0.8 under the default music volume.
  EXPECT_FLOAT_EQ(world->audio().currentVolume(playing()), 0.8f * ff::DEFAULT_MUSIC_PERCENT / 100.0f);
  world->ensureSystem<ff::SoundSettings>().setMusicVolume(50);
  EXPECT_FLOAT_EQ(world->audio().currentVolume(playing()), 0.4f);
  for (int i = 0; i < 120; ++i) world->frame(0.25f);
  EXPECT_TRUE(world->audio().isPlaying(playing())) << "half a minute on, the loop still plays";
}

TEST_F(Music, ThemesFollowTheScenes) {
  go("Loading");
  const std::uint64_t menu = playing();
  go("StartScene");
  EXPECT_EQ(playing(), menu) << "the same theme plays on through the scene change";
  EXPECT_EQ(world->audio().countPlayed("MenuTheme"), 1);

  go("MainGame_off");
  EXPECT_NE(playing(), menu);
  EXPECT_FALSE(world->audio().isPlaying(menu)) << "the match theme replaces the menu's";
  EXPECT_EQ(last().clip, "MatchTheme");

  const std::uint64_t match = playing();
  go("Quiet");
  EXPECT_EQ(playing(), 0u);
  EXPECT_FALSE(world->audio().isPlaying(match)) << "no player, no music";
}

}  // namespace
}  // namespace fftest
