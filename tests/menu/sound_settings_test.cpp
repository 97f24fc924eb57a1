// The sound settings: restored from the store when a world starts (a bad stored value refused with one
// line naming its key), held to their ranges, stored under keys of their own and applied to the audio;
// and the settings panel that changes them.

#include "menu/sound_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/resources.h"
#include "engine/audio/audio_system.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_rect.h"
#include "match/stored_keys.h"
#include "menu/settings_panel.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

/// A world over a settings file, as the game opens one.
std::unique_ptr<eng::World> worldOver(const TempDir& dir) {
  // Worlds made over the same folder share one settings.db, which is how a second world can read
  // what an earlier one stored.
  return std::make_unique<eng::World>(eng::WorldConfig{"", dir.file("settings.db"), 1, true});
}

TEST(SoundSettings, AreRestoredWhenTheWorldStarts) {
  TempDir dir;
  {
    // The scope destroys the first world before the second opens the file, so the values can only
    // come back through the store.
    auto first = worldOver(dir);
    auto& sound = first->ensureSystem<ff::SoundSettings>();
    EXPECT_EQ(sound.musicVolume(), ff::DEFAULT_MUSIC_PERCENT) << "nothing stored yet";
    // 40, 55 and true all differ from the defaults, and the volumes from each other, so neither a
    // default nor a mix-up of the two keys can pass as restored.
    sound.setMusicVolume(40);
    sound.setEffectsVolume(55);
    sound.setMute(true);
  }
  auto second = worldOver(dir);
  const auto& sound = second->ensureSystem<ff::SoundSettings>();
  EXPECT_EQ(sound.musicVolume(), 40);
  EXPECT_EQ(sound.effectsVolume(), 55);
  EXPECT_TRUE(sound.mute());
  // The restored percentages must also reach the audio as fractions: 40 becomes 0.4 and 55 becomes
  // 0.55, with no setter called in this world.
  EXPECT_FLOAT_EQ(second->audio().groupVolume(eng::SoundGroup::Music), 0.4f);
  EXPECT_FLOAT_EQ(second->audio().groupVolume(eng::SoundGroup::Effects), 0.55f);
  EXPECT_TRUE(second->audio().muted());
}

TEST(SoundSettings, ABadStoredValueIsRefusedWithOneLineAndTheDefaultHolds) {
  struct Case {
    const char* name;
    const char* key;
    int number;           // stored as an integer unless `text` is set
    const char* text;     // stored as a string
    const char* message;  // what the one line says
  };
  // The numbers lie one step outside their ranges, 0 to 100 for a volume and 0 to 1 for mute; the
  // last row puts a string where an integer belongs.
  const Case cases[] = {
      {"music above 100", ff::SOUND_MUSIC_VOLUME_KEY, 101, nullptr, "101 is out of range"},
      {"effects below 0", ff::SOUND_EFFECTS_VOLUME_KEY, -1, nullptr, "-1 is out of range"},
      {"mute of 2", ff::SOUND_MUTE_KEY, 2, nullptr, "expected an integer from 0 to 1"},
      {"music as a string", ff::SOUND_MUSIC_VOLUME_KEY, 0, "loud", "holds a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row keeps an earlier row's bad value from adding a second line to the
    // count.
    eng::World world;
    // The value is stored after the world is built, so restore() is called by hand below to read
    // it.
    ASSERT_TRUE(c.text ? world.settings().setString(c.key, c.text) : world.settings().setInt(c.key, c.number));
    eng::log::Capture capture;
    auto& sound = world.ensureSystem<ff::SoundSettings>();
    sound.restore();
    EXPECT_EQ(capture.lineCount(), 1u) << capture.text();
    EXPECT_TRUE(capture.contains(std::string("stored setting ") + c.key + ": ")) << capture.text();
    EXPECT_TRUE(capture.contains(c.message)) << capture.text();
    // All three settings are checked in each row, since one bad key must not disturb the other
    // two.
    EXPECT_EQ(sound.musicVolume(), ff::DEFAULT_MUSIC_PERCENT);
    EXPECT_EQ(sound.effectsVolume(), ff::DEFAULT_EFFECTS_PERCENT);
    EXPECT_FALSE(sound.mute());
  }
}

TEST(SoundSettings, ValuesAreHeldToTheirRangeAndStoredUnderKeysOfTheirOwn) {
  eng::World world;
  auto& sound = world.ensureSystem<ff::SoundSettings>();
  // Unlike a bad stored value, which is refused, a value out of range passed to a setter is
  // clamped: 250 is stored as 100 and -30 as 0.
  sound.setMusicVolume(250);
  sound.setEffectsVolume(-30);
  EXPECT_EQ(world.settings().getInt(ff::SOUND_MUSIC_VOLUME_KEY), 100);
  // The fallback of 99 tells a stored 0 from a key that was never written.
  EXPECT_EQ(world.settings().getInt(ff::SOUND_EFFECTS_VOLUME_KEY, 99), 0);
  EXPECT_FLOAT_EQ(world.audio().groupVolume(eng::SoundGroup::Effects), 0.0f);

  // The game's own keys stay untouched by every sound setting.
  for (const char* key : {ff::SOUND_MUSIC_VOLUME_KEY, ff::SOUND_EFFECTS_VOLUME_KEY, ff::SOUND_MUTE_KEY})
    for (const char* theirs : {ff::PLAYER_COIN_KEY, ff::PLAYER_MODE_KEY, ff::PLAYER_NAME_KEY, ff::LEFT_REVIEW_KEY,
                               ff::FACEBOOK_KEY, ff::SUBSCRIBE_KEY})
      EXPECT_STRNE(key, theirs);
}

/// The shipped settings panel under a canvas.
class SettingsPanelTest : public ::testing::Test {
 protected:
  // The canvas comes first because the template is spawned under it. The checks are EXPECT because
  // googletest's ASSERT macros cannot be used in a constructor.
  SettingsPanelTest() {
    eng::Entity& canvas = world.create("UI");
    canvas.add<eng::Canvas>();
    canvas.add<eng::UiRect>();
    auto tpl = world.resources().loadTemplate("Menu/SettingsPanel");
    EXPECT_NE(tpl, nullptr);
    root = world.spawnUnder(*tpl, canvas);
    EXPECT_NE(root, nullptr);
  }
  // Clicks the button directly, without pointer input, so these tests do not show whether a
  // control can be reached on the screen.
  void press(const std::string& path) { root->find(path)->get<eng::Button>()->click(); }
  std::string text(const std::string& path) const { return root->find(path)->get<eng::Text>()->text; }
  eng::Entity* panel() const { return root->find("Panel"); }

  eng::World world;
  // Owned by the world, which destroys it.
  eng::Entity* root = nullptr;
};

TEST_F(SettingsPanelTest, ItsButtonsChangeStoreAndShowTheSettings) {
  EXPECT_FALSE(panel()->activeSelf());
  press("OpenButton");
  ASSERT_TRUE(panel()->activeSelf());
  EXPECT_EQ(text("Panel/UI1/MusicValue"), "70%");
  EXPECT_EQ(text("Panel/UI1/EffectsValue"), "100%");

  press("Panel/UI1/MusicUp");
  EXPECT_EQ(text("Panel/UI1/MusicValue"), "80%");
  EXPECT_EQ(world.settings().getInt(ff::SOUND_MUSIC_VOLUME_KEY), 80);
  // At 10 a press, 100 reaches 0 on the tenth; the last two presses show that it goes no lower.
  for (int i = 0; i < 12; ++i) press("Panel/UI1/EffectsDown");
  EXPECT_EQ(text("Panel/UI1/EffectsValue"), "0%") << "held at the bottom";
  EXPECT_FLOAT_EQ(root->find("Panel/UI1/EffectsBar/Fill")->get<eng::Image>()->fillAmount, 0.0f);

  auto* mute = root->find("Panel/UI1/Mute")->get<eng::Toggle>();
  mute->setOn(true);  // what a click does
  EXPECT_TRUE(world.audio().muted());
  EXPECT_EQ(world.settings().getInt(ff::SOUND_MUTE_KEY), 1);

  press("Panel/UI1/Close");
  EXPECT_FALSE(panel()->activeSelf());
  // Open, MusicUp, twelve EffectsDown and Close make 15 presses. The toggle is set without
  // press(), so the count is a lower bound.
  EXPECT_GE(world.audio().countPlayed("Click"), 15) << "every press clicks";
}

// The changes go through the sound settings while the panel is open, and no frame runs before the
// checks, so the panel cannot depend on a per-frame refresh to show them.
TEST_F(SettingsPanelTest, ItShowsChangesMadeElsewhere) {
  press("OpenButton");
  world.ensureSystem<ff::SoundSettings>().setMute(true);
  world.ensureSystem<ff::SoundSettings>().setMusicVolume(20);
  EXPECT_TRUE(root->find("Panel/UI1/Mute")->get<eng::Toggle>()->isOn());
  EXPECT_EQ(text("Panel/UI1/MusicValue"), "20%");
}

}  // namespace
}  // namespace fftest
