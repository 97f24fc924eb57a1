// Local players: a joined player's start position and limb colour, the removal of a dead one two seconds
// after its death, a platform's shuttle between its two ends, and the local sandbox where gamepads join,
// each walking its own fighter.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../control/control_fixture.h"
#include "combat/fighter_spawn.h"
#include "combat/health.h"
#include "combat/health_system.h"
#include "combat/spawn_protection.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/input/player_actions.h"
#include "engine/input/player_joins.h"
#include "engine/physics/contact_listener.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/text.h"
#include "hud/ui_floating_name.h"
#include "match/moving_platform.h"
#include "match/player_input_position.h"
#include "match/player_input_respawn.h"
#include "platform/input_path.h"
#include "support/case_name.h"

namespace fftest {
namespace {

// Checks local play on three levels. LocalJoins builds a bare world whose spawner returns the
// entity a test stored in `next`, so placing, colouring and removal can be checked on hand-made
// objects. The platform tests step a world of their own in frames of 0.2 s and compare positions.
// LocalSandbox loads the real scene, feeds raw input events and lets frames pass before it looks
// at the result. Players and fighters that may be destroyed along the way are held through
// eng::Ref, which tests false once its object is gone.
const eng::Color RED{1.0f, 0.0f, 0.0f, 1.0f};
const eng::Color BLUE{0.0f, 0.0f, 1.0f, 1.0f};
const eng::Vec2 SPAWN{5.0f, 2.0f};

/// Player joins whose spawner hands over an entity built by the test, with one spawn position and one
/// colour, and the removal of dead players bound to a death handling.
class LocalJoins : public ::testing::Test, public ControlScene {
 protected:
  void SetUp() override {
    eng::Entity& holder = make("LocalPlayers");
    joins = &holder.add<eng::PlayerJoins>();
    // The lambda reads `next` when a join happens, not when it is set here, so join() has to store
    // the entity before it calls PlayerJoins.
    joins->setSpawner([this](int, int) { return next; });
    auto& position = holder.add<ff::PlayerInputPosition>();
    // One position and one colour leave a single possible outcome, so the tests can compare
    // exactly with SPAWN and RED.
    position.spawnPositions.emplace_back(&make("Spawn", SPAWN));
    position.colors = {RED};
    deaths = &make("Deaths").add<ff::HealthSystem>();
    // Bound to the death handling when it comes to life, as a scene's data names it.
    eng::Entity& removal = make("Removal");
    removal.setActive(false);
    removal.add<ff::PlayerInputRespawn>().healthSystem.reset(deaths);
    removal.setActive(true);
  }

  // Starts out BLUE, which differs from the only joining colour, so a sprite that was left alone
  // can be told from one that was coloured.
  eng::SpriteRenderer& sprite(eng::Entity& e) {
    auto& s = e.add<eng::SpriteRenderer>();
    s.color = BLUE;
    return s;
  }
  /// Joins `entity` as the player of `device`.
  eng::PlayerActions* join(eng::Entity& entity, int device) {
    next = &entity;
    return joins->join(device);
  }
  // Runs whole fixed steps. The small tolerance keeps rounding in the summed time from adding a
  // step: with steps of 0.02 s, run(0.2f) would make ten steps even if the ten additions came to
  // slightly less than 0.2.
  void run(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += world.clock().fixedDeltaTime()) step();
  }

  eng::PlayerJoins* joins = nullptr;
  ff::HealthSystem* deaths = nullptr;
  // What the spawner hands over at the next join; null until join() sets it. The world owns the
  // entity.
  eng::Entity* next = nullptr;
};

TEST_F(LocalJoins, APlayerWithoutARagdollIsPlacedButNotColoured) {
  eng::Entity& crate = make("Crate", {-3.0f, 0.5f});
  // Without gravity the step below does not pull the crate down, so its body can be compared
  // exactly with SPAWN.
  crate.add<eng::RigidBody>().setGravityScale(0.0f);
  crate.add<eng::BoxCollider>().setSize({0.5f, 0.5f});
  eng::SpriteRenderer& look = sprite(crate);
  ASSERT_NE(join(crate, 7), nullptr);
  // Checked before any step, since the join itself does the placing. The step that follows would
  // show a body left behind at (-3, 0.5).
  EXPECT_EQ(crate.transform().position().xy(), SPAWN);
  step();
  EXPECT_EQ(crate.get<eng::RigidBody>()->position(), SPAWN) << "the body moved with its entity";
  EXPECT_EQ(look.color, BLUE);
}

// Four sprites start out blue: two on limbs, one on a plain child and one on the root. Whichever
// is red afterwards was reached by the colouring, which shows that being a descendant is not
// enough.
TEST_F(LocalJoins, OnlyTheLimbsOfAJoinedRagdollTakeTheColour) {
  Fighter f = fighter("Fighter");
  eng::SpriteRenderer& torso = sprite(f.torso->entity());
  eng::SpriteRenderer& foot = sprite(f.foot->entity());
  eng::SpriteRenderer& badge = sprite(make("Badge", {}, f.root));
  eng::SpriteRenderer& root = sprite(*f.root);
  ASSERT_NE(join(*f.root, 7), nullptr);
  EXPECT_EQ(f.root->transform().position().xy(), SPAWN);
  EXPECT_EQ(torso.color, RED);
  EXPECT_EQ(foot.color, RED);
  EXPECT_EQ(badge.color, BLUE) << "a child that is no limb keeps its colour";
  EXPECT_EQ(root.color, BLUE) << "the ragdoll's own object is no limb";
}

TEST_F(LocalJoins, ADeadPlayerLetsGoAndIsRemovedTwoSecondsAfterItsDeathAStrangersDeathStartsNothing) {
  Fighter player = fighter("Player");
  Fighter stranger = fighter("Stranger", {.x = -8.0f});
  // The held state is set up by hand: the stick hangs under the grip and the hand names it as its
  // interactable. Left under the grip, it would be destroyed together with the fighter.
  eng::Entity& stick = make("Stick", {}, player.grip);
  player.hand->currentInteractable.reset(&stick);
  // A plain pointer would dangle after the removal; the Ref can still be asked.
  eng::Ref<eng::PlayerActions> input(join(*player.root, 7));
  ASSERT_TRUE(input);
  eng::Ref<eng::Entity> playerRoot(player.root), strangerRoot(stranger.root);

  // The stranger never joined. The 2.5 s outlast the delay of two seconds, so a removal started by
  // mistake would show on one of the two roots.
  deaths->OnDeath.invoke(*stranger.root);
  run(2.5f);
  EXPECT_TRUE(strangerRoot);
  EXPECT_TRUE(playerRoot);

  deaths->OnDeath.invoke(*player.root);
  // The two runs enclose the delay: 1.9 s falls short of it, and another 0.2 s brings the total to
  // 2.1 s.
  run(1.9f);
  EXPECT_TRUE(playerRoot) << "still in the scene before the two seconds are over";
  run(0.2f);
  EXPECT_FALSE(playerRoot);
  EXPECT_FALSE(input);
  EXPECT_EQ(joins->playerCount(), 0) << "the device may join again";
  EXPECT_EQ(stick.transform().parent(), nullptr) << "the held stick was let go and stays";
  EXPECT_TRUE(strangerRoot);
}

// One run of the platform. The length of `xs` decides how many frames are played, and each entry
// is the x expected after its frame.
struct PlatformCase {
  const char* label;
  eng::Vec3 start, target;
  float speed;
  /// x after each frame of 0.2 s.
  std::vector<float> xs;
};
FFTEST_PRINTS_AS_LABEL(PlatformCase)

class Platform : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(Platform, ShuttlesBetweenItsEnds) {
  const PlatformCase& c = GetParam();
  eng::World world;
  eng::Entity& e = world.create("Platform");
  // Has to come before the component is added: MovingPlatform takes its start from where the
  // entity stands, which the check before the first frame confirms.
  e.transform().setPosition(c.start);
  auto& platform = e.add<ff::MovingPlatform>();
  platform.targetPosition = c.target;
  platform.speed = c.speed;
  EXPECT_EQ(platform.startPosition, c.start);
  for (std::size_t i = 0; i < c.xs.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    world.frame(0.2f);
    // x is the sum of several steps and may carry rounding, so it is compared loosely. y is
    // compared exactly because start and target share their height in each of the cases.
    EXPECT_FLOAT_EQ(e.transform().position().x, c.xs[i]);
    EXPECT_EQ(e.transform().position().y, c.start.y);
  }
}

const PlatformCase PLATFORMS[] = {
    {"a target at the start stays", {2, 1, 0}, {2, 1, 0}, 3.0f, {2, 2, 2}},
    // Steps of 0.6: the second lands on the end exactly, the third turns back without pausing.
    {"a step past the end lands on it and turns back the next frame",
     {0, 1, 0},
     {1, 1, 0},
     3.0f,
     {0.6f, 1.0f, 0.4f, 0.0f, 0.6f}},
    {"a step that reaches the end exactly turns there", {0, 1, 0}, {1.2f, 1, 0}, 3.0f, {0.6f, 1.2f, 0.6f, 0.0f}},
};
INSTANTIATE_TEST_SUITE_P(Cases, Platform, ::testing::ValuesIn(PLATFORMS), CaseName{});

// Moves on a slant, where rounding could miss an end. The ends lie about 1.12 apart and a step is
// 0.6, so each leg takes two frames and twelve frames give six landings. Positions are compared
// exactly, so a near miss is not recorded and leaves the list too short.
TEST(PlatformEnds, LandsExactlyOnBothEnds) {
  eng::World world;
  eng::Entity& e = world.create("Platform");
  e.transform().setPosition({0.0f, 0.0f, 0.0f});
  auto& platform = e.add<ff::MovingPlatform>();
  platform.targetPosition = {1.0f, 0.5f, 0.0f};
  platform.speed = 3.0f;
  std::vector<eng::Vec3> ends;
  for (int frame = 0; frame < 12; ++frame) {
    world.frame(0.2f);
    const eng::Vec3 p = e.transform().position();
    if (p == platform.targetPosition || p == platform.startPosition) ends.push_back(p);
  }
  ASSERT_GE(ends.size(), 4u);
  // The same end twice in a row would mean a pause there, or that the opposite end was missed.
  for (std::size_t i = 1; i < ends.size(); ++i) EXPECT_NE(ends[i], ends[i - 1]) << "no frame spent at an end";
}

/// The shipped local sandbox, its players joining by gamepad.
class LocalSandbox : public ::testing::Test {
 protected:
  // The order matters: the action map is loaded before the scene that uses it, and one frame
  // passes before the scene's components are looked up.
  void SetUp() override {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    // As the program starts: the shared action map relays the jump button.
    std::optional<std::string> actions = world.resources().filePath("input", "actions", ".json");
    ASSERT_TRUE(actions && world.input().loadActions(*actions));
    ASSERT_TRUE(world.scenes().loadSceneNow("LocalSandbox"));
    world.frame(FRAME);
    joins = world.findFirst<eng::PlayerJoins>();
    ASSERT_NE(joins, nullptr);
    position = world.findFirst<ff::PlayerInputPosition>();
    ASSERT_NE(position, nullptr);
  }
  // The console level is not part of the world, so it would carry over into later tests if it were
  // not put back.
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }

  void feed(eng::InputEvent::Kind kind, int device, eng::GamepadButton button = eng::GamepadButton::South) {
    eng::InputEvent e;
    e.kind = kind;
    e.device = device;
    e.gamepadButton = button;
    world.input().feed(e);
  }
  void key(eng::KeyCode k, bool down) {
    eng::InputEvent e;
    e.kind = down ? eng::InputEvent::Kind::KeyDown : eng::InputEvent::Kind::KeyUp;
    e.key = k;
    world.input().feed(e);
  }
  void axis(int device, eng::GamepadAxis a, float value) {
    eng::InputEvent e;
    e.kind = eng::InputEvent::Kind::GamepadAxisMotion;
    e.device = device;
    e.axis = a;
    e.value = value;
    world.input().feed(e);
  }
  /// A gamepad plugged in and its south button pressed: the player it joins.
  eng::PlayerActions* joinPad(int device) {
    // Plugging in, pressing and releasing each get a frame of their own, so none of them hides
    // another. The release matters too: it makes a later press count as a new one. The result is
    // null if the device did not join.
    feed(eng::InputEvent::Kind::GamepadAdded, device);
    world.frame(FRAME);
    feed(eng::InputEvent::Kind::GamepadButtonDown, device);
    world.frame(FRAME);
    feed(eng::InputEvent::Kind::GamepadButtonUp, device);
    world.frame(FRAME);
    return joins->playerFor(device);
  }
  // Adds up nominal frame lengths, which suits waits where one frame more or less does not matter.
  // Where game time may run slowed, runUntil reads the world's clock instead.
  void run(float seconds) {
    for (float t = 0.0f; t < seconds; t += FRAME) world.frame(FRAME);
  }
  /// Until `seconds` of game time have passed since `since`.
  void runUntil(double since, double seconds) {
    while (world.clock().preciseTime() < since + seconds) world.frame(FRAME);
  }
  // Follows the ragdoll's centre object. The player's entity must carry the RagdollCreature, with
  // its centerObj set.
  eng::Vec2 centre(eng::PlayerActions& p) {
    return p.entity().get<ff::RagdollCreature>()->centerObj->transform().position().xy();
  }

  static constexpr float FRAME = 1.0f / 60.0f;
  eng::World world;
  eng::PlayerJoins* joins = nullptr;
  ff::PlayerInputPosition* position = nullptr;
};

TEST_F(LocalSandbox, GamepadsJoinAtASpawnPositionWithALimbColourAndWalkTheirOwnFighters) {
  EXPECT_TRUE(ff::usesActionInput(world)) << "each joined player reads its own device";
  std::vector<eng::PlayerActions*> players;
  for (int device : {3, 4}) {
    SCOPED_TRACE("gamepad " + std::to_string(device));
    eng::PlayerActions* p = joinPad(device);
    ASSERT_NE(p, nullptr);
    players.push_back(p);
    // Compared exactly, so the root must still be where the join put it after joinPad's last
    // frames.
    const eng::Vec2 at = p->entity().transform().position().xy();
    EXPECT_TRUE(std::any_of(position->spawnPositions.begin(), position->spawnPositions.end(),
                            [&](const eng::Ref<eng::Entity>& s) { return s->transform().position().xy() == at; }))
        << at.x << ", " << at.y;
    // Only sprites on limbs are gathered, since other descendants keep their own colours. The
    // limbs must all share one colour, and it must come from the configured list.
    std::vector<eng::Color> limbColours;
    for (eng::SpriteRenderer* s : p->entity().findAllInDescendants<eng::SpriteRenderer>())
      if (s->entity().get<ff::RagdollLimb>()) limbColours.push_back(s->color);
    ASSERT_FALSE(limbColours.empty());
    EXPECT_TRUE(std::all_of(limbColours.begin(), limbColours.end(), [&](eng::Color c) { return c == limbColours[0]; }));
    EXPECT_NE(std::find(position->colors.begin(), position->colors.end(), limbColours[0]), position->colors.end());
  }
  EXPECT_EQ(joins->playerCount(), 2);

  run(1.5f);  // they land
  const eng::Vec2 start3 = centre(*players[0]), start4 = centre(*players[1]);
  // The stick stays pushed until the zero is fed a second later. Walking has to cover more than
  // one unit, while the idle fighter may sway by up to half a unit.
  axis(3, eng::GamepadAxis::LeftX, -1.0f);
  run(1.0f);
  axis(3, eng::GamepadAxis::LeftX, 0.0f);
  EXPECT_LT(centre(*players[0]).x, start3.x - 1.0f) << "the first pad's fighter walked";
  EXPECT_NEAR(centre(*players[1]).x, start4.x, 0.5f) << "the second one's stood";

  // The second jumps: its stick up and A.
  run(1.0f);
  const float standing = centre(*players[1]).y;
  axis(4, eng::GamepadAxis::LeftY, -1.0f);
  feed(eng::InputEvent::Kind::GamepadButtonDown, 4);
  float peak = standing;
  // Half a second of frames. The highest point is kept because the top of the jump may fall on any
  // one of them.
  for (int frame = 0; frame < 30; ++frame) {
    world.frame(FRAME);
    peak = std::max(peak, centre(*players[1]).y);
  }
  EXPECT_GT(peak, standing + 0.5f) << "the second pad's fighter jumped";
}

// Plays five rounds in one scene. Reseeding varies the random choices while keeping each round
// repeatable.
TEST_F(LocalSandbox, FourPlayersEachHaveANameAColourAndAStartOfTheirOwn) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    eng::World& w = world;
    w.random().seed(seed);
    std::vector<eng::PlayerActions*> players;
    for (int device : {3, 4, 5, 6}) players.push_back(joinPad(device));
    ASSERT_EQ(joins->playerCount(), 4);
    // Short on purpose: the fighters are still close to their starts when the distances are
    // measured below.
    run(0.1f);
    // A set, so two players sharing a name would leave fewer than four entries and fail the
    // comparison.
    std::set<std::string> names;
    for (ff::UIFloatingName* tag : w.findAll<ff::UIFloatingName>()) names.insert(tag->playerName->text);
    EXPECT_EQ(names, (std::set<std::string>{"Player 1", "Player 2", "Player 3", "Player 4"}));
    std::vector<eng::Color> colours;
    for (eng::PlayerActions* p : players) {
      ASSERT_NE(p, nullptr);
      colours.push_back(p->entity().get<ff::RagdollCreature>()->centerObj->get<eng::SpriteRenderer>()->color);
    }
    for (std::size_t i = 0; i < players.size(); ++i)
      for (std::size_t j = i + 1; j < players.size(); ++j) {
        EXPECT_NE(colours[i], colours[j]) << i << " and " << j;
        EXPECT_GE((centre(*players[i]) - centre(*players[j])).length(), ff::SPAWN_MIN_ENEMY_DISTANCE)
            << i << " and " << j;
      }
    // Empties the arena for the next round, in which the same four devices must join again and get
    // the names 1 to 4 once more.
    for (eng::PlayerActions* p : players) w.destroy(p->entity());
    run(0.1f);
  }
}

// A pad joins first, so the keyboard has to get a fighter of its own, and the key must move that
// one and leave the pad's standing.
TEST_F(LocalSandbox, TheKeyboardJoinsWithEnterAndWalksItsOwnFighter) {
  eng::PlayerActions* pad = joinPad(3);
  ASSERT_NE(pad, nullptr);
  key(eng::keys::RETURN, true);
  world.frame(FRAME);
  key(eng::keys::RETURN, false);
  eng::PlayerActions* keyboard = joins->playerFor(eng::KEYBOARD_MOUSE);
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(joins->playerCount(), 2);
  run(1.5f);
  const eng::Vec2 keys = centre(*keyboard), stick = centre(*pad);
  key(eng::keys::letter('d'), true);
  run(1.0f);
  key(eng::keys::letter('d'), false);
  EXPECT_GT(centre(*keyboard).x, keys.x + 1.0f);
  EXPECT_NEAR(centre(*pad).x, stick.x, 0.5f);
}

TEST_F(LocalSandbox, ADeadPlayerIsRemovedTwoSecondsAfterItsDeathAndItsPadMayJoinAgain) {
  eng::Ref<eng::PlayerActions> player(joinPad(3));
  ASSERT_TRUE(player);
  run(ff::SPAWN_PROTECTION_SECONDS + 0.1f);  // a newcomer takes no damage at first
  eng::Entity* spear = world.findByName("Arena/Spear2");
  ASSERT_NE(spear, nullptr);
  ff::RagdollCreature* creature = player->entity().get<ff::RagdollCreature>();
  ff::RagdollLimb* torso = creature->centerObj->get<ff::RagdollLimb>();
  ASSERT_NE(torso, nullptr);
  // One point of health left, so the single hit below is enough to kill.
  player->entity().get<ff::Health>()->health = 1;
  // Builds the contact that physics would report for a torso on the spear, so the fighter need not
  // be steered onto it. `own` is the limb's collider and `other` the spear's.
  eng::Contact contact;
  contact.other = spear->get<eng::Collider>();
  contact.otherEntity = spear;
  contact.own = torso->entity().get<eng::Collider>();
  contact.points = {torso->transform().position().xy()};
  world.findFirst<ff::HealthSystem>()->doHitDamage(*torso, contact);
  ASSERT_TRUE(creature->isDead);
  // Read before another frame passes, so both waits below count from the moment of death.
  const double died = world.clock().preciseTime();
  eng::Ref<eng::Entity> body(&player->entity());

  // Both calls measure from `died`, so the second one continues the first and does not add to it.
  // While time is slowed, more frames are needed for the same game time.
  runUntil(died, 1.9);
  EXPECT_TRUE(body) << "the slowed death keeps the fighter for two seconds of game time";
  runUntil(died, ff::PLAYER_REMOVAL_DELAY + 0.05);
  EXPECT_FALSE(body);
  EXPECT_FALSE(player);
  EXPECT_EQ(joins->playerCount(), 0);
  // The slow motion must have ended by now, or it would go on for whoever is still playing.
  EXPECT_EQ(world.clock().timeScale(), 1.0f);

  // No GamepadAdded this time, because the pad was never unplugged; a fresh press is enough.
  feed(eng::InputEvent::Kind::GamepadButtonDown, 3);
  world.frame(FRAME);
  EXPECT_NE(joins->playerFor(3), nullptr) << "the pad joins again with a new fighter";
}

// Relies on the scene's layout: the target lies to the right of the start, and after one second
// the shuttle must be more than a unit away from it.
TEST_F(LocalSandbox, TheShuttleMovesBetweenItsEnds) {
  eng::Entity* shuttle = world.findByName("Arena/Shuttle");
  ASSERT_NE(shuttle, nullptr);
  auto* platform = shuttle->get<ff::MovingPlatform>();
  ASSERT_NE(platform, nullptr);
  const float startX = platform->startPosition.x;
  run(1.0f);
  EXPECT_GT(shuttle->transform().position().x, startX + 1.0f);
}

}  // namespace
}  // namespace fftest
