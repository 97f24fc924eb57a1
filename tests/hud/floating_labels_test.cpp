// The floating health bar and name tag: where a world point lands on the match canvas, labels that
// float above their body and go when it goes, the bar's fill, and the name each fighter shows.

#include <cmath>
#include <string>
#include <vector>

#include "../combat/damage_fixture.h"
#include "body/ragdoll_creature.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_system.h"
#include "engine/render/render_state.h"
#include "engine/ui/ui.h"
#include "engine/render/camera.h"
#include "engine/store/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "hud/floating_placement.h"
#include "hud/ui_floating_health_bar.h"
#include "hud/ui_floating_name.h"
#include "match/stored_keys.h"

namespace fftest {
namespace {

// Checks the labels from the single point mapping up to a crowded screen. The fixture supplies a
// camera and a canvas; each fighter made by the damage fixture gets its bar and tag during the
// following steps, so tests step before they reach for either. The plain layout test runs
// arrangeLabels on bare rectangles, while the crowded one runs the same rules through real
// fighters, canvas scaling and a render pass, then compares the screen rectangles.
class HudFloatingLabels : public DamageTest {
 protected:
  HudFloatingLabels() {
    camera = &make("Camera").add<eng::Camera>();
    canvas = &make("UI").add<eng::Canvas>();
  }
  // Needs a step after the fighter was made, since floatName is dereferenced without a check.
  ff::UIFloatingName& tagOf(const Fighter& f) { return *f.health->floatName->get<ff::UIFloatingName>(); }
  // A tag without a text object gives "?", so it cannot be mistaken for the empty name expected of
  // computer fighters online.
  static std::string shown(const ff::UIFloatingName& tag) { return tag.playerName ? tag.playerName->text : "?"; }

  eng::Camera* camera = nullptr;
  eng::Canvas* canvas = nullptr;
};

TEST_F(HudFloatingLabels, MapWorldPointsThroughTheCameraToTheCanvasCentre) {
  const eng::Vec2 size = canvas->size();
  const eng::CameraView view = camera->view();
  // The viewport runs from 0 to 1 with y down, the canvas has its origin in the centre with y up.
  // So x = (vx - 0.5) × width and y = (0.5 - vy) × height; a viewport x of 1.5 gives one whole
  // width, off the screen.
  const struct {
    const char* name;
    eng::Vec2 viewport;  // the camera's, top down
    eng::Vec2 expected;
  } cases[] = {
      {"centre of the view", {0.5f, 0.5f}, {0.0f, 0.0f}},
      {"top-left corner", {0.0f, 0.0f}, {-size.x / 2, size.y / 2}},
      {"bottom-right corner", {1.0f, 1.0f}, {size.x / 2, -size.y / 2}},
      {"outside the view, not clamped", {1.5f, 0.5f}, {size.x, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The viewport point goes out to the world and back to the canvas, so the expected values do
    // not depend on where the camera stands or how far it sees.
    eng::Vec2 p = ff::worldToCanvas(world, *canvas, view.viewportToWorld(c.viewport));
    EXPECT_NEAR(p.x, c.expected.x, 1e-2f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-2f);
  }
}

TEST_F(HudFloatingLabels, FloatAboveTheirBodyEachFrameAndGoWhenItGoes) {
  Fighter f = hurtable("Fighter", false, 200);
  f.centre->transform().setPosition({0.0f, 0.0f, 0.0f});
  // Brings the labels into being, so that the bar's height and zoom can be changed below.
  step();
  eng::Entity* bar = f.health->floatHealthBar.get();
  auto& barLabel = *bar->get<ff::UIFloatingHealthBar>();
  // The offset above the body is height × zoomScale, here 2 × 0.5 = 1 world unit. The next step
  // places the bar with these values.
  barLabel.height = 2.0f;
  barLabel.zoomScale = 0.5f;
  step();
  // One world unit above the centre of the view, at the view's pixels per unit on a canvas of one pixel per unit.
  const float ppu = camera->view().pixelsPerUnit();
  EXPECT_NEAR(bar->get<eng::UiRect>()->anchoredPosition.x, 0.0f, 1e-3f);
  EXPECT_NEAR(bar->get<eng::UiRect>()->anchoredPosition.y, ppu, 1e-2f);

  // Once the followed body is gone the labels remove themselves.
  eng::Ref<eng::Entity> barRef(bar), tagRef(f.health->floatName.get());
  // Only the followed body goes, while the fighter's root stays, so the labels must notice the
  // loss themselves. They are watched through refs, because the plain pointer to the bar is of no
  // use after that.
  world.destroy(*f.centre);
  step(2);
  EXPECT_FALSE(barRef);
  EXPECT_FALSE(tagRef);
}

TEST_F(HudFloatingLabels, TheBarFillsItsShareOfFullHitPoints) {
  Fighter f = hurtable("Fighter", false, 200);
  step();
  auto& bar = *f.health->floatHealthBar->get<ff::UIFloatingHealthBar>();
  // The share is kept between 0 and 1: 250 of 200 would be 1.25 and shows 1, while -5 shows 0. A
  // maximum of 0 must give an empty bar and not the result of 0 / 0.
  const struct {
    float current, max, fill;
  } cases[] = {{50, 200, 0.25f}, {0, 200, 0.0f}, {250, 200, 1.0f}, {-5, 200, 0.0f}, {0, 0, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " of " + std::to_string(c.max));
    bar.UpdateHealth(c.current, c.max);
    EXPECT_FLOAT_EQ(bar.fillImage()->fillAmount, c.fill);
  }
}

TEST_F(HudFloatingLabels, OfflineComputerFightersShowTheirNamesAndThePlayerTheStoredOne) {
  // Stored before the fighters exist, so the name is there whenever the tag reads it.
  ASSERT_TRUE(world.settings().setString(ff::PLAYER_NAME_KEY, "Amber-Wisp-41"));
  Fighter player = hurtable("player", false, 200);
  Fighter computer = hurtable("computer", true, 200, 10.0f);
  step(2);
  EXPECT_EQ(shown(tagOf(player)), "Amber-Wisp-41");
  EXPECT_EQ(shown(tagOf(computer)), "computer-name");
  EXPECT_FALSE(tagOf(player).arrowObj->activeSelf()) << "offline the arrow keeps the template's state";
}

TEST_F(HudFloatingLabels, OnlineOnlyThisDevicesOwnFighterShowsTheArrowAndComputerFightersNoName) {
  goOnline(1);
  // The last argument is the owner's number. It is 1 here, the number this device went online
  // with, and 2 for the others, which makes only this fighter the device's own.
  Fighter mine = hurtable("mine", false, 200, 0.0f, 11, 1);
  Fighter theirs = hurtable("theirs", false, 200, 10.0f, 12, 2);
  Fighter computer = hurtable("computer", true, 200, 20.0f, 13, 2);
  step(2);
  EXPECT_TRUE(tagOf(mine).arrowObj->activeSelf());
  EXPECT_FALSE(tagOf(theirs).arrowObj->activeSelf());
  // Empty and not "?": the text object is there but shows nothing.
  EXPECT_EQ(shown(tagOf(computer)), "");
}

TEST_F(HudFloatingLabels, TheShippedFighterGetsTheShippedLabels) {
  ASSERT_TRUE(world.settings().setString(ff::PLAYER_NAME_KEY, "Amber-Wisp-41"));
  // Comes from the shipped template and not from the fixture's builder, so a missing label
  // reference in the shipped data fails here.
  ff::RagdollCreature* fighter = spawnShippedFighter(world, {0.0f, 0.0f});
  ASSERT_TRUE(fighter);
  step(2);
  auto* health = fighter->entity().get<ff::Health>();
  ASSERT_TRUE(health->floatHealthBar && health->floatName);
  health->SetHealth(health->maxHealth / 4);
  // No step lies between SetHealth and this check: the bar has to follow the change at once.
  EXPECT_FLOAT_EQ(health->floatHealthBar->get<ff::UIFloatingHealthBar>()->fillImage()->fillAmount, 0.25f);
  EXPECT_EQ(shown(*health->floatName->get<ff::UIFloatingName>()), "Amber-Wisp-41");
  // The drop in hit points above is the only one in this test, and it accounts for the one clip.
  EXPECT_EQ(world.audio().played().size(), 1u) << "the shipped fighter plays its hits";
}

// A fighter's full hit points fill its whole bar, the computer's as the player's, each in its side's colour.
TEST_F(HudFloatingLabels, ShippedFightersAtFullHealthShowAFullBarInTheirSidesColour) {
  for (const char* path : {"Fighters/Player", "Fighters/Computer"}) {
    SCOPED_TRACE(path);
    auto tpl = world.resources().loadTemplate(path);
    ASSERT_TRUE(tpl);
    eng::Entity* root = world.spawn(*tpl, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(root, nullptr);
    // The labels are made and filled during these steps; before them floatHealthBar cannot be
    // relied on.
    step(2);
    auto* health = root->get<ff::Health>();
    EXPECT_EQ(health->health, health->maxHealth) << "starts at its full hit points";
    auto& bar = *health->floatHealthBar->get<ff::UIFloatingHealthBar>();
    EXPECT_FLOAT_EQ(bar.fillImage()->fillAmount, 1.0f);
    // A fighter without an AI controller counts as the player's own, and that picks which of the
    // bar's two colours is expected.
    const bool own = !root->get<ff::RagdollCreature>()->aiCont;
    EXPECT_EQ(bar.fillImage()->color, own ? bar.ownColor : bar.otherColor);
    // The first fighter is cleared away before the next one spawns at the same spot.
    world.destroy(*root);
    step();
  }
}

TEST(HudLabelLayout, StacksMoveApartOrHideAndNeverOverlapEachOtherOrTheBlocks) {
  // Takes the lower corner and a size, while Bounds holds two corners: box(2, 3, 10, 10) reaches
  // from (2, 3) to (12, 13).
  auto box = [](float x, float y, float w, float h) { return eng::Bounds{{x, y}, {x + w, y + h}}; };
  // An empty list of moves leaves the exact shift open, and then only the general rules in the
  // loop apply.
  const struct Case {
    const char* name;
    std::vector<eng::Bounds> wanted, keepOut;
    std::vector<bool> shown;
    std::vector<eng::Vec2> moves;  // checked for the shown ones when given
  } cases[] = {
      {"apart: nobody moves", {box(0, 0, 10, 10), box(20, 0, 10, 10)}, {}, {true, true}, {{0, 0}, {0, 0}}},
      {"on top of each other: the higher one goes up",
       {box(0, 0, 10, 10), box(2, 3, 10, 10)}, {}, {true, true}, {{0, 0}, {0, 7.0f + ff::LABEL_GAP}}},
      {"under a block: moved off it, down", {box(0, 95, 10, 10)}, {box(-50, 100, 100, 20)}, {true}, {}},
      {"a crowd of six at one spot", std::vector<eng::Bounds>(6, box(0, 0, 40, 12)), {}, std::vector<bool>(6, true), {}},
      {"boxed in beyond the limit: hidden", {box(0, 0, 10, 10)},
       {box(-400, -400, 800, 398), box(-400, 12, 800, 400), box(-400, -10, 398, 30), box(12, -10, 400, 30)},
       {false}, {}},
  };
  // In the stacked row the lower box ends at y = 10 and the other starts at 3, so it must rise by
  // 7 plus the gap. In the last row the blocks leave a hole of 14 by 14 around a box of 10 by 10;
  // 2 units on each side count as too tight, so the label is hidden.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result has one entry for each wanted box, in the same order. An entry without a value
    // means that the label is hidden.
    const auto moves = ff::arrangeLabels(c.wanted, c.keepOut);
    ASSERT_EQ(moves.size(), c.wanted.size());
    std::vector<eng::Bounds> placed;
    for (std::size_t i = 0; i < moves.size(); ++i) {
      EXPECT_EQ(moves[i].has_value(), c.shown[i]) << i;
      // Hidden labels take up no room and are left out of the overlap checks.
      if (!moves[i]) continue;
      if (!c.moves.empty()) {
        EXPECT_NEAR(moves[i]->x, c.moves[i].x, 0.1f) << i;
        EXPECT_NEAR(moves[i]->y, c.moves[i].y, 0.1f) << i;
      }
      // The limit applies to the length of the whole shift, not to x and y separately.
      EXPECT_LE(std::hypot(moves[i]->x, moves[i]->y), ff::LABEL_MAX_SHIFT);
      const eng::Bounds& w = c.wanted[i];
      placed.push_back({{w.min.x + moves[i]->x, w.min.y + moves[i]->y}, {w.max.x + moves[i]->x, w.max.y + moves[i]->y}});
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
      // Starting at i + 1 compares each pair once and no box with itself.
      for (std::size_t j = i + 1; j < placed.size(); ++j) EXPECT_FALSE(ff::overlaps(placed[i], placed[j])) << i << "," << j;
      for (const eng::Bounds& k : c.keepOut) EXPECT_FALSE(ff::overlaps(placed[i], k)) << i;
    }
  }
}

// The match canvas as the shipped screen has it: a weapon bar of toggles at the top, the two sticks and
// the jump button at the bottom; fighters crowd in the middle, under the weapon bar and over the sticks.
class HudCrowdedLabels : public HudFloatingLabels, public ::testing::WithParamInterface<eng::Vec2> {
 protected:
  // Sizes and positions are in canvas units, which the scaling turns into pixels for each screen.
  // Everything hangs under the entity "UI", and the test finds the controls by that path.
  HudCrowdedLabels() {
    canvas->scaling = eng::CanvasScaling::ScaleWithScreenSize;
    canvas->match = 0.5f;
    canvas->entity().add<eng::UiRect>();
    // The bar draws nothing itself, so its empty part is free for labels and only the toggles in
    // it have to be avoided.
    eng::Entity& bar = block("WeaponBar", {0.5f, 1.0f}, {0, -75}, {720, 110}, false);
    for (int i = 0; i < 2; ++i) {
      eng::Entity& toggle = make("Toggle" + std::to_string(i), {}, &bar);
      auto& r = toggle.add<eng::UiRect>();
      r.anchorMin = r.anchorMax = {0.0f, 0.5f};
      // The toggles are 180 apart and 170 wide, which leaves 10 between them.
      r.anchoredPosition = {90.0f + 180.0f * static_cast<float>(i), 0.0f};
      r.sizeOffset = {170, 110};
      toggle.add<eng::Image>();
    }
    block("MoveStick", {0.0f, 0.0f}, {260, 260}, {300, 300});
    block("AttackStick", {1.0f, 0.0f}, {-560, 260}, {300, 300});
    block("JumpButton", {1.0f, 0.0f}, {-200, 220}, {220, 220});
  }
  eng::Entity& block(const std::string& name, eng::Vec2 anchor, eng::Vec2 at, eng::Vec2 size, bool draws = true) {
    eng::Entity& e = make(name, {}, &canvas->entity());
    auto& r = e.add<eng::UiRect>();
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = at;
    r.sizeOffset = size;
    // The Image is what sets a control that takes up room apart from a mere container such as the
    // weapon bar.
    if (draws) e.add<eng::Image>();
    return e;
  }
  // A label without room stays active and is made transparent, so the tint's alpha has to be read
  // and not the active state.
  static bool isShown(const eng::Entity& label) {
    const auto* g = label.get<eng::Image>();
    return g && g->tint.a > 0.0f;
  }
};

TEST_P(HudCrowdedLabels, TagsAndBarsNeverOverlapEachOtherTheWeaponBarOrTheTouchControls) {
  const eng::Vec2 screen = GetParam();
  world.ui().setScreenSize(screen);
  // The canvas takes its size from the UI and the camera's view from the renderer. Both must
  // agree, or labels and fighters would be mapped to different screens.
  world.render().setScreenSize(screen);
  // Taken after the screen size is set, because the fighters are placed through this view.
  const eng::CameraView view = camera->view();
  // Four fighters shoulder to shoulder mid-screen, three under the weapon bar, three over the move stick.
  std::vector<Fighter> middle, crowd;
  // The viewport fixes the spot on the screen, while dx is added in world units.
  auto at = [&](eng::Vec2 viewport, float dx) {
    eng::Vec2 p = view.viewportToWorld(viewport);
    return eng::Vec2{p.x + dx, p.y};
  };
  for (int i = 0; i < 4; ++i) middle.push_back(hurtable("mid" + std::to_string(i), true, 100));
  for (int i = 0; i < 6; ++i) crowd.push_back(hurtable("edge" + std::to_string(i), true, 100));
  // Neighbours stand 0.25 apart, at 0, 0.25, 0.5 and 0.75, so their labels would lie on top of
  // each other if they were not moved.
  for (int i = 0; i < 4; ++i) middle[i].centre->transform().setPosition({at({0.5f, 0.55f}, 0.25f * i).x, at({0.5f, 0.55f}, 0).y, 0});
  for (int i = 0; i < 3; ++i) crowd[i].centre->transform().setPosition({at({0.45f, 0.16f}, 0.3f * i).x, at({0.45f, 0.16f}, 0).y, 0});
  for (int i = 3; i < 6; ++i) crowd[i].centre->transform().setPosition({at({0.12f, 0.72f}, 0.3f * (i - 3)).x, at({0.12f, 0.72f}, 0).y, 0});
  // The steps come after the fighters are placed, so the labels are made and follow the final
  // positions.
  step(2);
  (void)world.render().collect();  // the labels are laid out for each picture

  std::vector<eng::Bounds> keepOut;
  // The toggles are listed and the weapon bar is not, as only the toggles draw.
  for (const char* path : {"UI/WeaponBar/Toggle0", "UI/WeaponBar/Toggle1", "UI/MoveStick", "UI/AttackStick", "UI/JumpButton"})
    keepOut.push_back(world.findByName(path)->get<eng::UiRect>()->screenRect());
  std::vector<std::pair<std::string, eng::Bounds>> shownRects;
  std::size_t shownMiddle = 0;
  auto collect = [&](const Fighter& f, bool isMiddle) {
    for (eng::Entity* label : {f.health->floatHealthBar.get(), f.health->floatName.get()}) {
      // A hidden label still has a rectangle, which may lie across others; it must not count as an
      // overlap.
      if (!isShown(*label)) continue;
      shownRects.emplace_back(f.root->name() + "/" + label->name(), label->get<eng::UiRect>()->screenRect());
      if (isMiddle) ++shownMiddle;
    }
  };
  for (const Fighter& f : middle) collect(f, true);
  for (const Fighter& f : crowd) collect(f, false);
  // Four fighters with a bar and a tag each make 8 labels, and none of them may be hidden.
  EXPECT_EQ(shownMiddle, 8u) << "a crowd with room around it shows every tag and bar";
  // Ten fighters have 20 labels. With the 8 in the middle all shown, at most 6 of the 12 at the
  // edges may be hidden.
  EXPECT_GE(shownRects.size(), 14u) << "only a few at the edges may be hidden";
  for (std::size_t i = 0; i < shownRects.size(); ++i) {
    for (std::size_t j = i + 1; j < shownRects.size(); ++j)
      EXPECT_FALSE(ff::overlaps(shownRects[i].second, shownRects[j].second))
          << shownRects[i].first << " and " << shownRects[j].first;
    for (const eng::Bounds& k : keepOut) EXPECT_FALSE(ff::overlaps(shownRects[i].second, k)) << shownRects[i].first;
  }
}

// Two screens share the shape 16:9 at different sizes and the third is wider, so both the scaling
// and the room at the sides vary.
INSTANTIATE_TEST_SUITE_P(Screens, HudCrowdedLabels,
                         ::testing::Values(eng::Vec2{1280, 720}, eng::Vec2{1920, 1080}, eng::Vec2{2400, 1080}),
                         [](const ::testing::TestParamInfo<eng::Vec2>& screen) {
                           // Names each run after its screen, such as 1280x720, using only letters
                           // and digits, as gtest requires of parameter names.
                           return std::to_string(static_cast<int>(screen.param.x)) + "x" +
                                  std::to_string(static_cast<int>(screen.param.y));
                         });

}  // namespace
}  // namespace fftest
