// The floating health bar and name tag: where a world point lands on the match canvas, labels that
// float above their body and go when it goes, the bar's fill, and the name each fighter shows.

#include <string>

#include "../combat/damage_fixture.h"
#include "engine/audio/audio_system.h"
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

// Checks the labels that follow fighters on the match canvas: their placement, their removal, the
// health bar's fill and the name and arrow on the tag. The fixture supplies the camera and canvas
// that placement maps between. Labels hang from each fighter's Health and appear once the world
// has stepped, so a test creates fighters, steps, and only then reads them. The last test repeats
// the main checks on the shipped fighter.
class HudFloatingLabels : public DamageTest {
 protected:
  HudFloatingLabels() {
    camera = &make("Camera").add<eng::Camera>();
    canvas = &make("UI").add<eng::Canvas>();
  }
  // Needs a step after the fighter was made; before that there is no tag to dereference.
  ff::UIFloatingName& tagOf(const Fighter& f) { return *f.health->floatName->get<ff::UIFloatingName>(); }
  // "?" stands for a tag without a text component, which keeps it apart from a tag whose name is
  // empty.
  static std::string shown(const ff::UIFloatingName& tag) { return tag.playerName ? tag.playerName->text : "?"; }

  eng::Camera* camera = nullptr;
  eng::Canvas* canvas = nullptr;
};

TEST_F(HudFloatingLabels, MapWorldPointsThroughTheCameraToTheCanvasCentre) {
  const eng::Vec2 size = canvas->size();
  const eng::CameraView view = camera->view();
  // The viewport runs from 0 to 1 downwards, the canvas from its centre upwards. So x maps to (x -
  // 0.5) * width and y to (0.5 - y) * height; 1.5 across gives one full width.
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
    // Going from viewport to world and back through worldToCanvas keeps the expected values free
    // of the camera's position and zoom.
    eng::Vec2 p = ff::worldToCanvas(world, *canvas, view.viewportToWorld(c.viewport));
    EXPECT_NEAR(p.x, c.expected.x, 1e-2f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-2f);
  }
}

TEST_F(HudFloatingLabels, FloatAboveTheirBodyEachFrameAndGoWhenItGoes) {
  Fighter f = hurtable("Fighter", false, 200);
  f.centre->transform().setPosition({0.0f, 0.0f, 0.0f});
  // Creates the labels, so that the bar can be fetched and its settings changed.
  step();
  eng::Entity* bar = f.health->floatHealthBar.get();
  auto& barLabel = *bar->get<ff::UIFloatingHealthBar>();
  // Height 2.0 at zoom scale 0.5 comes to the one world unit expected below. The step after it is
  // needed because labels are placed during a frame.
  barLabel.height = 2.0f;
  barLabel.zoomScale = 0.5f;
  step();
  // One world unit above the centre of the view, at the view's pixels per unit on a canvas of one pixel per unit.
  const float ppu = camera->view().pixelsPerUnit();
  EXPECT_NEAR(bar->get<eng::UiRect>()->anchoredPosition.x, 0.0f, 1e-3f);
  EXPECT_NEAR(bar->get<eng::UiRect>()->anchoredPosition.y, ppu, 1e-2f);

  // Once the followed body is gone the labels remove themselves.
  eng::Ref<eng::Entity> barRef(bar), tagRef(f.health->floatName.get());
  // Only the followed body goes; the fighter itself stays, so the labels cannot have vanished
  // along with it.
  world.destroy(*f.centre);
  step(2);
  EXPECT_FALSE(barRef);
  EXPECT_FALSE(tagRef);
}

TEST_F(HudFloatingLabels, TheBarFillsItsShareOfFullHitPoints) {
  Fighter f = hurtable("Fighter", false, 200);
  step();
  auto& bar = *f.health->floatHealthBar->get<ff::UIFloatingHealthBar>();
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
  // Stored before the fighters exist, so that the name is there when the player's tag first reads
  // it.
  ASSERT_TRUE(world.settings().setString(ff::PLAYER_NAME_KEY, "Amber-Wisp-41"));
  Fighter player = hurtable("player", false, 200);
  Fighter computer = hurtable("computer", true, 200, 10.0f);
  step(2);
  EXPECT_EQ(shown(tagOf(player)), "Amber-Wisp-41");
  EXPECT_EQ(shown(tagOf(computer)), "computer-name");
  EXPECT_FALSE(tagOf(player).arrowObj->activeSelf()) << "offline the arrow keeps the template's state";
}

TEST_F(HudFloatingLabels, OnlineOnlyThisDevicesOwnFighterShowsTheArrowAndComputerFightersNoName) {
  // This device is 1, and of the three fighters only `mine` has 1 as its last argument.
  goOnline(1);
  Fighter mine = hurtable("mine", false, 200, 0.0f, 11, 1);
  Fighter theirs = hurtable("theirs", false, 200, 10.0f, 12, 2);
  Fighter computer = hurtable("computer", true, 200, 20.0f, 13, 2);
  step(2);
  EXPECT_TRUE(tagOf(mine).arrowObj->activeSelf());
  EXPECT_FALSE(tagOf(theirs).arrowObj->activeSelf());
  // An empty string and not "?": the text component is there but shows nothing.
  EXPECT_EQ(shown(tagOf(computer)), "");
}

TEST_F(HudFloatingLabels, TheShippedFighterGetsTheShippedLabels) {
  ASSERT_TRUE(world.settings().setString(ff::PLAYER_NAME_KEY, "Amber-Wisp-41"));
  ff::RagdollCreature* fighter = spawnShippedFighter(world, {0.0f, 0.0f});
  ASSERT_TRUE(fighter);
  step(2);
  auto* health = fighter->entity().get<ff::Health>();
  ASSERT_TRUE(health->floatHealthBar && health->floatName);
  // A quarter of the maximum gives a fill of 0.25. No step follows, so the bar has to be updated
  // within this call.
  health->SetHealth(health->maxHealth / 4);
  EXPECT_FLOAT_EQ(health->floatHealthBar->get<ff::UIFloatingHealthBar>()->fillImage()->fillAmount, 0.25f);
  EXPECT_EQ(shown(*health->floatName->get<ff::UIFloatingName>()), "Amber-Wisp-41");
  // The count runs from the start of the world, so spawning played nothing and the loss of health
  // played one sound.
  EXPECT_EQ(world.audio().played().size(), 1u) << "the shipped fighter plays its hits";
}

}  // namespace
}  // namespace fftest
