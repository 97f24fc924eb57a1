// Weapon keys 1 to 8, the wheel and the gamepad's shoulder buttons choose weapons of the bar through
// its toggles, on both input paths and online; only weapons the bar offers, and only once the crate's
// items are handed out.

#include <gtest/gtest.h>

#include <string>

#include "control/desktop_stick_driver.h"
#include "control/input_system_switcher.h"
#include "engine/assets/resources.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "match_fixture.h"

namespace fftest {
namespace {

using eng::InputEvent;

// A match with a fighter, a weapon bar and the driver that turns input into choices. The tests
// feed raw input events and read the held slot, so the whole way through the bar's toggles is
// exercised.
class WeaponKeyScene : public MatchScene {
 public:
  /// Online: in a room as participant 1, owning the fighter's view 7.
  explicit WeaponKeyScene(bool actionPath, ff::CrateType crate = ff::CrateType::Standard, ff::ItemList chest = {2, 3},
                          bool online = false) {
    if (actionPath) {
      auto file = world.resources().filePath("input", "actions", ".json");
      // This is EXPECT and not ASSERT because a fatal assertion returns from its function, which a
      // constructor does not allow.
      EXPECT_TRUE(file && world.input().loadActions(*file));
      ff::InputSystemSwitcher::SetUseNewInputSystem(world, true);
      // With direct queries off, a choice can reach the driver through the loaded actions alone,
      // so the action path cannot pass by reading keys directly.
      world.input().setDirectQueries(false);
    }
    // The crate is set before the fighter is made, because offline its items are handed out with
    // the spawn.
    state().selectedType = crate;
    state().chestItems = std::move(chest);
    if (online) goOnline(1);
    player(online ? FighterSpec{.viewID = 7, .owner = 1} : FighterSpec{});
    weaponBar();
    // What the scene binds on every toggle: its change relays the bar to the fighter.
    for (eng::Toggle* t : toggles) t->addChangeListener([this](bool) { match().WeaponSelect(); });
    make("Driver").add<ff::DesktopStickDriver>();
  }
  // Press and release each get a step, so a later press of the same key counts as a new one.
  void press(eng::KeyCode k) {
    feed(InputEvent::Kind::KeyDown, k);
    step();
    feed(InputEvent::Kind::KeyUp, k);
    step();
  }
  void wheel(float steps) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseWheel;
    e.value = steps;
    world.input().feed(e);
    step(2);
  }
  void shoulder(eng::GamepadButton b) {
    InputEvent e;
    e.kind = InputEvent::Kind::GamepadButtonDown;
    e.gamepadButton = b;
    world.input().feed(e);
    step();
    e.kind = InputEvent::Kind::GamepadButtonUp;
    world.input().feed(e);
    step();
  }

 private:
  void feed(InputEvent::Kind kind, eng::KeyCode k) {
    InputEvent e;
    e.kind = kind;
    e.key = k;
    world.input().feed(e);
  }
};

struct PathCase {
  const char* name;
  bool actionPath;
};
constexpr PathCase BOTH_PATHS[] = {{"touch path", false}, {"action-based path", true}};

eng::KeyCode digit(int n) { return eng::keys::letter(static_cast<char>('0' + n)); }

TEST(MatchWeaponKeys, NumberKeysChooseOnlyWeaponsTheBarOffers) {
  for (const PathCase& c : BOTH_PATHS) {
    SCOPED_TRACE(c.name);
    // A weapon's slot is one less than its item code, and its key is one more than its slot: item
    // 3 lies in slot 2, is chosen with key 3 and shows as the third digit of "00100000".
    WeaponKeyScene scene(c.actionPath);  // the standard crate: tyre iron (slot 1) and handgun (slot 2)
    scene.step();
    ASSERT_EQ(scene.heldSlot(), 1) << "offline the crate's items come with the spawn";
    scene.press(digit(3));
    EXPECT_EQ(scene.heldSlot(), 2);
    EXPECT_EQ(scene.activeWeapons(), "00100000");
    for (int key : {1, 4, 8, 9, 0}) {
      SCOPED_TRACE(key);
      scene.press(digit(key));
      EXPECT_EQ(scene.heldSlot(), 2) << "a weapon the crate did not give";
      EXPECT_EQ(scene.activeWeapons(), "00100000");
    }
    scene.press(digit(2));
    EXPECT_EQ(scene.heldSlot(), 1);
    EXPECT_TRUE(scene.toggles[1]->isOn()) << "chosen through the bar's toggle";
  }
}

TEST(MatchWeaponKeys, TheWheelAndTheShouldersGoRoundTheOfferedWeapons) {
  for (const PathCase& c : BOTH_PATHS) {
    SCOPED_TRACE(c.name);
    // The crate lists slot 6 first, yet slot 2 is held at the start and the wheel goes 2, 4, 6:
    // the bar's order counts, not the crate's.
    WeaponKeyScene scene(c.actionPath, ff::CrateType::Destruction, {7, 3, 5});  // slots 2, 4 and 6
    scene.run(0.55f);
    ASSERT_EQ(scene.heldSlot(), 2);
    scene.wheel(-1.0f);  // toward the player: on along the bar
    EXPECT_EQ(scene.heldSlot(), 4);
    scene.wheel(-1.0f);
    EXPECT_EQ(scene.heldSlot(), 6);
    scene.wheel(-1.0f);
    EXPECT_EQ(scene.heldSlot(), 2) << "round from the last to the first";
    scene.wheel(1.0f);
    EXPECT_EQ(scene.heldSlot(), 6);
    scene.shoulder(eng::GamepadButton::LeftShoulder);
    EXPECT_EQ(scene.heldSlot(), 4);
    scene.shoulder(eng::GamepadButton::RightShoulder);
    EXPECT_EQ(scene.heldSlot(), 6);
    EXPECT_EQ(scene.activeWeapons(), "00000010");
  }
}

TEST(MatchWeaponKeys, OnlineAWeaponKeySendsTheBarsSelection) {
  for (const PathCase& c : BOTH_PATHS) {
    SCOPED_TRACE(c.name);
    WeaponKeyScene scene(c.actionPath, ff::CrateType::Standard, {2, 3}, true);
    scene.run(0.55f);
    // Calls sent while the match started are thrown away, so those counted below come from the key
    // press.
    scene.sent.clear();
    scene.press(digit(3));
    std::string selected;
    for (const SentCall& call : scene.sent) {
      ASSERT_EQ(call.method, "RPC_SelectWeapon");
      EXPECT_EQ(call.viewID, 7);
      // The first argument says whether a weapon is on, the second which slot; collecting the
      // slots switched on gives the selections in the order sent.
      if (std::get<bool>(call.args[0])) selected += std::to_string(std::get<std::int32_t>(call.args[1]));
    }
    // A lower bound, because a choice can change more than one toggle and each change relays the
    // bar again. That is also why the last selection decides, not the first.
    EXPECT_GE(scene.sent.size(), 8u);
    EXPECT_EQ(selected.back(), '2') << "the last selection of the bar holds the handgun";
    EXPECT_EQ(scene.heldSlot(), 2);
    scene.sent.clear();
    scene.press(digit(1));
    EXPECT_TRUE(scene.sent.empty()) << "a weapon the bar does not offer sends nothing";
  }
}

}  // namespace
}  // namespace fftest
