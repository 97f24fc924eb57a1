// Local players joining by gamepad: slots, indices, per-device actions, leaving on removal.

#include <gtest/gtest.h>

#include "engine/assets/scenes.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/player_actions.h"
#include "engine/input/player_joins.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using eng::InputEvent;
using Kind = eng::InputEvent::Kind;

// South triggers Jump here and is also one of the default join buttons, so the same press can mean
// joining or jumping, depending on whether the pad already has a player.
const char* PAD_MAP = R"({"maps": [{"name": "Pad", "actions": [
  {"name": "Jump", "bindings": ["pad:south", "key:space"]}]}]})";

/// Hears joins and leaves as a scene component would.
class JoinLog : public eng::Component, public eng::PlayerJoinListener {
 public:
  // Holds player indices, not device numbers, in the order the calls arrive.
  std::vector<std::string> seen;
  void onPlayerJoined(eng::PlayerActions& p) override { seen.push_back("joined " + std::to_string(p.playerIndex())); }
  void onPlayerLeft(eng::PlayerActions& p) override { seen.push_back("left " + std::to_string(p.playerIndex())); }
};

class Joins : public ::testing::Test {
 protected:
  // Puts a parsed action set straight into the component, so these tests need no asset files. A
  // failed ASSERT here makes the test framework skip the test body.
  void SetUp() override {
    std::string error;
    auto def = eng::parseActionSet(nlohmann::json::parse(PAD_MAP), "pad.json", error);
    ASSERT_TRUE(def) << error;
    joins.actions.def = std::make_shared<const eng::ActionSetDef>(*def);
    joins.actions.path = "pad";
  }

  // Only feeds the event. Several calls before one frame() land in the same frame, which the tests
  // use to let pads compete for slots.
  void button(int device, eng::GamepadButton b, bool down) {
    InputEvent e;
    e.kind = down ? Kind::GamepadButtonDown : Kind::GamepadButtonUp;
    e.device = device;
    e.gamepadButton = b;
    world.input().feed(e);
  }
  void removed(int device) {
    InputEvent e;
    e.kind = Kind::GamepadRemoved;
    e.device = device;
    world.input().feed(e);
  }
  void frame() { world.frame(0.02f); }

  // Declared first because the two references below are made from it. The world owns both
  // components; the fixture only refers to them.
  eng::World world;
  eng::PlayerJoins& joins = world.create("Joins").add<eng::PlayerJoins>();
  JoinLog& log = world.create("Log").add<JoinLog>();
};

TEST_F(Joins, EachNewGamepadPressingJoinGetsTheNextSlot) {
  button(4, eng::GamepadButton::North, true);  // not a join button
  frame();
  EXPECT_EQ(joins.playerCount(), 0);
  // Both presses arrive in one frame, and slots follow the order of feeding: pad 4 gets index 0
  // and pad 9 index 1. One uses Start and the other South, so both are join buttons by default.
  button(4, eng::GamepadButton::Start, true);
  button(9, eng::GamepadButton::South, true);
  frame();
  auto players = joins.players();
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0]->playerIndex(), 0);
  EXPECT_EQ(players[0]->device(), 4);
  EXPECT_EQ(players[1]->playerIndex(), 1);
  EXPECT_EQ(players[1]->device(), 9);
  EXPECT_EQ(joins.playerFor(9), players[1]);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"joined 0", "joined 1"}));

  // Pressing again does not join a second time; the keyboard has no join control by default.
  button(4, eng::GamepadButton::Start, false);
  button(4, eng::GamepadButton::Start, true);
  // Space is bound to Jump in the map, yet being bound to an action does not make it a join
  // control.
  InputEvent space;
  space.kind = Kind::KeyDown;
  space.key = ' ';
  world.input().feed(space);
  frame();
  EXPECT_EQ(joins.playerCount(), 2);
}

TEST_F(Joins, EachPlayerReadsOnlyItsOwnDevice) {
  button(4, eng::GamepadButton::Start, true);
  button(9, eng::GamepadButton::Start, true);
  frame();
  eng::PlayerActions* first = joins.playerFor(4);
  eng::PlayerActions* second = joins.playerFor(9);
  ASSERT_TRUE(first && second);
  std::vector<std::string> jumps;
  // The callbacks hold a reference to the local list, so it has to outlive every frame run in this
  // test.
  first->action("Jump")->onStarted(
      [&](const eng::ActionContext& c) { jumps.push_back("first@" + std::to_string(c.device)); });
  second->action("Jump")->onStarted(
      [&](const eng::ActionContext& c) { jumps.push_back("second@" + std::to_string(c.device)); });
  // South would join a new pad, but pad 9 already has a player, so the press reaches that player's
  // Jump and leaves the first player's untouched.
  button(9, eng::GamepadButton::South, true);
  frame();
  EXPECT_EQ(jumps, (std::vector<std::string>{"second@9"}));
  EXPECT_FALSE(first->action("Jump")->isActive());

  // A player whose input component is switched off hears nothing.
  second->setEnabled(false);
  // The button is still down from before, so it is released and pressed again to make a fresh
  // start that an enabled player would have heard.
  button(9, eng::GamepadButton::South, false);
  button(9, eng::GamepadButton::South, true);
  frame();
  EXPECT_EQ(jumps.size(), 1u);
}

TEST_F(Joins, RemovingAGamepadMakesItsPlayerLeaveAndFreesTheIndex) {
  std::vector<int> indices;
  // The spawner gets the player's index and ignores its second argument. The entity it returns has
  // no PlayerActions of its own, yet the joined player is found on it below.
  joins.setSpawner([&](int index, int) {
    indices.push_back(index);
    return &world.create("Fighter " + std::to_string(index));
  });
  button(1, eng::GamepadButton::Start, true);
  button(2, eng::GamepadButton::Start, true);
  frame();
  // A Ref can be tested after its entity is destroyed, where a plain pointer would dangle.
  eng::Ref<eng::Entity> firstEntity(&joins.playerFor(1)->entity());
  removed(1);
  frame();
  EXPECT_EQ(joins.playerCount(), 1);
  EXPECT_FALSE(firstEntity);  // destroyed with its player
  button(3, eng::GamepadButton::Start, true);
  frame();
  // Pad 3 takes the freed index 0, not 2. The player at index 1 keeps its number, so indices are
  // reused without renumbering anyone.
  EXPECT_EQ(joins.playerFor(3)->playerIndex(), 0);
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(log.seen, (std::vector<std::string>{"joined 0", "joined 1", "left 0", "joined 0"}));
}

TEST_F(Joins, DestroyingAPlayersInputMakesItLeaveAndTheLimitHoldsBackNewcomers) {
  // With room for one, pad 1 wins because its press is fed first, and pad 2 is held back in the
  // same frame.
  joins.maxPlayers = 1;
  button(1, eng::GamepadButton::Start, true);
  button(2, eng::GamepadButton::Start, true);
  frame();
  EXPECT_EQ(joins.playerCount(), 1);
  // Destroys only the input component, not its entity, and this alone must count as leaving.
  world.destroy(*joins.playerFor(1));
  frame();
  EXPECT_EQ(joins.playerCount(), 0);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"joined 0", "left 0"}));
  // Pad 2 has held Start since it was refused, and the freed slot did not go to it by itself. It
  // takes a new press, hence the release first.
  button(2, eng::GamepadButton::Start, false);
  button(2, eng::GamepadButton::Start, true);
  frame();
  EXPECT_EQ(joins.playerFor(2)->playerIndex(), 0);
}

TEST(JoinTemplates, AJoiningPlayerIsACopyOfTheTemplateWithItsOwnMaps) {
  // Declared before the world, so it is destroyed after it and the asset files last as long as the
  // world that loads them.
  TempDir dir;
  dir.write("input/Pad.json", PAD_MAP);
  // PlayerActions sits on the child "Body", not on the template's root, so joining has to look
  // below the root to find it.
  dir.write(
      "templates/Player.json",
      R"({"name": "Player", "children": [{"name": "Body", "components": [{"type": "PlayerActions", "actions": "Pad"}]}]})");
  dir.write("scenes/Arena.json", R"({"entities": [{"name": "Joins", "position": [3, 4],
      "components": [{"type": "PlayerJoins", "playerTemplate": "Player", "joinControls": ["pad:start", "key:return"]}]}]})");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  ASSERT_TRUE(world.scenes().loadSceneNow("Arena"));
  InputEvent e;
  e.kind = Kind::KeyDown;
  // The carriage return character is the code of the key that "key:return" names, which lets the
  // keyboard join in this scene.
  e.key = '\r';
  world.input().feed(e);
  world.frame(0.02f);
  auto* joins = world.findFirst<eng::PlayerJoins>();
  ASSERT_NE(joins, nullptr);
  ASSERT_EQ(joins->playerCount(), 1);
  eng::PlayerActions* p = joins->players()[0];
  EXPECT_EQ(p->device(), eng::KEYBOARD_MOUSE);
  EXPECT_EQ(p->entity().name(), "Body");
  // The copy appears where the PlayerJoins entity stands. The scene gives only x and y, so z is 0.
  EXPECT_EQ(p->entity().rootEntity().transform().position(), (eng::Vec3{3, 4, 0}));
  EXPECT_NE(p->action("Pad/Jump"), nullptr);
}

}  // namespace
}  // namespace fftest
