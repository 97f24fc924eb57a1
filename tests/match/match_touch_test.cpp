// Several fingers on the shipped arena's touch controls at once, as SDL delivers them (finger events
// pushed onto SDL's queue and read by the headless backend): one walks on the move stick, one aims on
// the attack stick and one holds Jump, and none of them takes or lets go of what another holds.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <memory>

#include "control/simple_touch_controller.h"
#include "engine/assets/scenes.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/runner.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_rect.h"
#include "match/game_play.h"

namespace fftest {
namespace {

using eng::Vec2;

constexpr Vec2 SCREEN{1280.0f, 720.0f};

class ArenaFingers : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    backend = eng::HeadlessBackend::create(static_cast<int>(SCREEN.x), static_cast<int>(SCREEN.y));
    ASSERT_NE(backend, nullptr);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
    eng::RunOptions options;
    options.drawFrames = false;
    options.inputSink = [this](const eng::InputEvent& e) { world.input().feed(e); };
    runner = std::make_unique<eng::Runner>(world, *backend, options);
    frames(40);  // the loadout is handed out
    match = ff::GamePlay::Instance(world);
    ASSERT_NE(match, nullptr);
    move = match->MoveController.get();
    attack = match->AttackController.get();
    ASSERT_TRUE(move && attack);
  }
  void TearDown() override {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    eng::log::setConsoleLevel(eng::log::Level::Info);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) (void)runner->step();
  }
  /// Pushes a finger event at `at` (screen pixels) onto SDL's queue, as a touch screen would.
  static void finger(Uint32 type, SDL_FingerID id, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / SCREEN.x;
    e.tfinger.y = at.y / SCREEN.y;
    e.tfinger.pressure = 1.0f;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  /// A finger that goes down at `from` and slides to `to` over a few frames.
  void slide(SDL_FingerID id, Vec2 from, Vec2 to) {
    finger(SDL_FINGERDOWN, id, from);
    frames(1);
    for (int step = 1; step <= 4; ++step) {
      finger(SDL_FINGERMOTION, id, from + (to - from) * (static_cast<float>(step) / 4.0f));
      frames(1);
    }
  }
  Vec2 centreOf(const char* path) {
    eng::Entity* e = world.findByName(path);
    EXPECT_NE(e, nullptr) << path;
    return e ? e->get<eng::UiRect>()->screenRect().center() : Vec2{};
  }

  eng::World world;
  std::unique_ptr<eng::HeadlessBackend> backend;
  std::unique_ptr<eng::Runner> runner;
  ff::GamePlay* match = nullptr;
  ff::SimpleTouchController* move = nullptr;
  ff::SimpleTouchController* attack = nullptr;
};

TEST_F(ArenaFingers, ThreeFingersWalkAimAndJumpTogetherAndEachLetsGoOnlyOfItsOwn) {
  const Vec2 moveAt = centreOf("UI/MoveStick"), attackAt = centreOf("UI/AttackStick"),
             jumpAt = centreOf("UI/JumpButton");
  slide(1, moveAt, moveAt + Vec2{90.0f, 0.0f});
  slide(2, attackAt, attackAt + Vec2{-60.0f, -60.0f});
  finger(SDL_FINGERDOWN, 3, jumpAt);
  frames(2);
  const Vec2 walking = move->movementVector;
  EXPECT_TRUE(move->touchPresent);
  EXPECT_GT(walking.x, 0.3f) << "the first finger walks right";
  EXPECT_TRUE(attack->touchPresent);
  EXPECT_LT(attack->movementVector.x, -0.3f) << "the second aims up and left";
  EXPECT_GT(attack->movementVector.y, 0.3f);
  EXPECT_TRUE(match->jumpClicked) << "the third holds Jump";

  // A fourth finger lands on the held move stick, drags and lifts: the stick stays the first finger's.
  slide(4, moveAt + Vec2{-20.0f, 10.0f}, moveAt + Vec2{-100.0f, 10.0f});
  EXPECT_EQ(move->movementVector, walking) << "the second finger on a stick does not take it";
  finger(SDL_FINGERUP, 4, moveAt + Vec2{-100.0f, 10.0f});
  frames(2);
  EXPECT_TRUE(move->touchPresent) << "nor does its lifting release it";
  EXPECT_EQ(move->movementVector, walking);

  // Tapping the held Jump button with another finger leaves it held.
  finger(SDL_FINGERDOWN, 5, jumpAt + Vec2{15.0f, 0.0f});
  frames(1);
  finger(SDL_FINGERUP, 5, jumpAt + Vec2{15.0f, 0.0f});
  frames(2);
  EXPECT_TRUE(match->jumpClicked) << "a tap beside the holding finger does not let Jump go";

  // Each lifted finger lets go of its own control only.
  finger(SDL_FINGERUP, 3, jumpAt);
  frames(2);
  EXPECT_FALSE(match->jumpClicked);
  EXPECT_TRUE(move->touchPresent);
  EXPECT_TRUE(attack->touchPresent);
  finger(SDL_FINGERUP, 1, moveAt + Vec2{90.0f, 0.0f});
  frames(2);
  EXPECT_FALSE(move->touchPresent);
  EXPECT_EQ(move->movementVector, (Vec2{}));
  EXPECT_TRUE(attack->touchPresent);
  EXPECT_LT(attack->movementVector.x, -0.3f);
  finger(SDL_FINGERUP, 2, attackAt + Vec2{-60.0f, -60.0f});
  frames(2);
  EXPECT_FALSE(attack->touchPresent);
}

}  // namespace
}  // namespace fftest
