// Pointer routing: which entity is hit, in what order events arrive, how they bubble, and several
// pointers at once.

#include <gtest/gtest.h>

#include "ui_test_world.h"

namespace fftest {
namespace {

using eng::pointerBit;
using eng::PointerEventKind;

constexpr eng::PointerMask PRESSES = pointerBit(PointerEventKind::Enter) | pointerBit(PointerEventKind::Exit) |
                                     pointerBit(PointerEventKind::Down) | pointerBit(PointerEventKind::Up) |
                                     pointerBit(PointerEventKind::Click);

class Pointers : public ::testing::Test {
 protected:
  UiWorld w;
  // A panel in the middle of the screen with a smaller child inside it.
  eng::Entity& panel = w.panel("Panel", nullptr, {0.5f, 0.5f}, {0, 0}, {400, 400});  // 440..840 x 160..560
  eng::Entity& child = w.panel("Child", &panel, {0.5f, 0.5f}, {0, 0}, {100, 100});   // 590..690 x 310..410
};

TEST_F(Pointers, AClickRunsEnterDownUpClickExitOnTheHitAndItsAncestors) {
  w.log(panel, "panel", PRESSES);
  w.log(child, "child", PRESSES);
  w.move(0, {20, 20});
  w.frame();
  w.move(0, {640, 360});
  w.frame();
  w.down(0, {640, 360});
  w.frame();
  w.up(0, {642, 361});
  w.frame();
  w.move(0, {500, 200});  // still over the panel
  w.frame();
  w.move(0, {20, 20});
  w.frame();
  std::vector<std::string> expected = {"child:enter", "panel:enter", "child:down", "child:up",
                                       "child:click", "child:exit",  "panel:exit"};
  EXPECT_EQ(w.events, expected);
}

TEST_F(Pointers, ADragBubblesToTheFirstDragListenerAndEndsTheChildsPress) {
  w.log(panel, "panel");
  w.log(child, "child", PRESSES);
  w.move(0, {640, 360});
  w.down(0, {640, 360});
  w.frame();
  w.move(0, {644, 360});  // under the drag threshold
  w.frame();
  w.move(0, {660, 360});
  w.frame();
  w.move(0, {680, 370});
  w.frame();
  w.up(0, {680, 370});
  w.frame();
  std::vector<std::string> expected = {"child:enter",     "panel:enter", "child:down", "child:up",
                                       "panel:beginDrag", "panel:drag",  "panel:drag", "panel:endDrag"};
  EXPECT_EQ(w.events, expected);  // no click: the press turned into a drag
}

TEST_F(Pointers, ReleasingOutsideThePressedEntityIsNoClick) {
  w.log(child, "child", PRESSES);
  w.ui.setDragThreshold(1000);
  w.move(0, {640, 360});
  w.down(0, {640, 360});
  w.frame();
  w.move(0, {900, 600});
  w.up(0, {900, 600});
  w.frame();
  EXPECT_EQ(w.events, (std::vector<std::string>{"child:enter", "child:down", "child:exit", "child:up"}));
}

TEST_F(Pointers, TheTopmostRaycastTargetIsHit) {
  eng::Entity& later = w.panel("Later", nullptr, {0.5f, 0.5f}, {150, 0}, {200, 200});   // 690..890 x 260..460
  eng::Entity& glass = w.panel("Glass", nullptr, {0.5f, 0.5f}, {-150, 0}, {100, 100});  // 440..540 x 310..410
  glass.get<eng::Image>()->raycastTarget = false;
  eng::Entity& off = w.panel("Off", nullptr, {0, 0}, {0, 0}, {100, 100});  // 0..100 x 620..720
  off.setActive(false);
  eng::Entity& clipped = w.panel("Clipped", &child, {0.5f, 0.5f}, {0, -40}, {50, 50});  // 615..665 x 375..425
  child.get<eng::UiRect>()->clipChildren = true;

  eng::Entity& overlay = w.world.create("Overlay");
  overlay.add<eng::Canvas>().sortOrder = 1;
  eng::Entity& badge = w.panel("Badge", &overlay, {1, 1}, {0, 0}, {200, 200});  // 1080..1280 x 0..200

  struct Probe {
    eng::Vec2 at;
    eng::Entity* hit;
  };
  const Probe probes[] = {
      {{640, 360}, &child},    // a child above its parent
      {{600, 200}, &panel},    // the parent around it
      {{700, 300}, &later},    // a later sibling above an earlier one
      {{500, 360}, &panel},    // through a graphic that is no raycast target
      {{50, 700}, nullptr},    // an inactive entity is not there
      {{640, 400}, &clipped},  // inside the clip
      {{640, 420}, &panel},    // the clipped part of a child is not there
      {{1200, 100}, &badge},   // a canvas of higher order above the rest
      {{20, 20}, nullptr},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(w.ui.hitTest(p.at), p.hit) << p.at.x << "," << p.at.y << " hit "
                                         << (w.ui.hitTest(p.at) ? w.ui.hitTest(p.at)->name() : "nothing");
  overlay.get<eng::Canvas>()->sortOrder = -1;
  later.transform().setLocalScale({3, 3, 1});  // 490..1090 x 60..660: over the badge's corner
  EXPECT_EQ(w.ui.hitTest({1085, 150}), &later);
  EXPECT_EQ(w.ui.hitTest({1200, 100}), &badge);
}

TEST_F(Pointers, TwoTouchesPressAndDragTwoTargetsAtOnce) {
  eng::Entity& left = w.panel("Left", nullptr, {0, 0}, {50, 50}, {200, 200});     // 50..250 x 470..670
  eng::Entity& right = w.panel("Right", nullptr, {1, 0}, {-50, 50}, {200, 200});  // 1030..1230 x 470..670
  w.log(left, "left");
  w.log(right, "right");
  w.down(1, {150, 570});
  w.down(2, {1130, 570});
  w.frame();
  w.move(1, {180, 570});
  w.move(2, {1130, 520});
  w.frame();
  w.up(2, {1130, 520});
  w.frame();
  w.up(1, {180, 570});
  w.frame();
  std::vector<std::string> expected = {
      "left:enter#1", "left:down#1",       "right:enter#2",  "right:down#2", "left:beginDrag#1",
      "left:drag#1",  "right:beginDrag#2", "right:drag#2",   "right:up#2",   "right:endDrag#2",
      "right:exit#2", "left:up#1",         "left:endDrag#1", "left:exit#1",
  };
  EXPECT_EQ(w.events, expected);
  EXPECT_EQ(w.ui.hovered(1), nullptr);
}

TEST_F(Pointers, ListenersOnTheSameEntityAllHearInComponentOrderAndUnwantedKindsPassUp) {
  w.log(panel, "panel");
  w.log(child, "first", pointerBit(PointerEventKind::Down));
  w.log(child, "second", pointerBit(PointerEventKind::Down) | pointerBit(PointerEventKind::Up));
  w.ui.setDragThreshold(1000);
  w.move(0, {640, 360});
  w.frame();
  w.down(0, {640, 360});
  w.frame();
  w.up(0, {640, 360});
  w.frame();
  // Enter and Click are nobody's on the child: they reach the panel.
  std::vector<std::string> expected = {"panel:enter", "first:down", "second:down", "second:up", "panel:click"};
  EXPECT_EQ(w.events, expected);
}

TEST_F(Pointers, AListenerDestroyedMidPressHearsNothingMoreAndNobodyElseGetsItsClick) {
  auto& childLog = w.log(child, "child", PRESSES);
  w.log(panel, "panel", PRESSES);
  w.move(0, {640, 360});
  w.down(0, {640, 360});
  w.frame();
  w.world.destroy(childLog);
  w.frame();
  w.up(0, {640, 360});
  w.frame();
  std::vector<std::string> expected = {"child:enter", "panel:enter", "child:down"};
  EXPECT_EQ(w.events, expected);
}

}  // namespace
}  // namespace fftest
