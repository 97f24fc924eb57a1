// Transform maths: parents, rotation, scale, axes and conversions.

#include <gtest/gtest.h>

#include "engine/core/world.h"

namespace fftest {
namespace {

using eng::Vec2;
using eng::Vec3;

// Compares with a tolerance, since positions that have gone through sines and cosines seldom match
// to the last bit.
void expectNear(Vec2 a, Vec2 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

class TransformMaths : public ::testing::Test {
 protected:
  eng::World world;
  eng::Entity& parent = world.create("parent");
  eng::Entity& child = world.create("child", &parent);
};

TEST_F(TransformMaths, ChildFollowsParentPositionRotationAndScale) {
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setAngle(90);
  parent.transform().setLocalScale({2, 2, 1});
  child.transform().setLocalPosition({1, 0, 0});
  // Scale comes first, then rotation, then position: (1, 0) becomes (2, 0), turned by 90 degrees
  // (0, 2), and moved by (10, 0) it ends at (10, 2).
  expectNear(child.transform().position().xy(), {10, 2});
  EXPECT_NEAR(child.transform().angle(), 90.0f, 1e-4f);
  child.transform().setLocalAngle(45);
  EXPECT_NEAR(child.transform().angle(), 135.0f, 1e-4f);
  // The world angle is 90 + 45 = 135 degrees, so right is (cos 135, sin 135) and up is a quarter
  // turn further on. Both have length 1 despite the parent's scale of 2.
  expectNear(child.transform().right(), {-0.70710678f, 0.70710678f});
  expectNear(child.transform().up(), {-0.70710678f, -0.70710678f});
}

TEST_F(TransformMaths, SettingWorldValuesUnderARotatedParent) {
  parent.transform().setPosition({3, 4, 0});
  parent.transform().setAngle(30);
  child.transform().setPosition({0, 0, 0});
  child.transform().setAngle(10);
  expectNear(child.transform().position().xy(), {0, 0});
  EXPECT_NEAR(child.transform().angle(), 10.0f, 1e-3f);
  // 10 - 30 = -20: the local angle makes up for the parent's. It keeps its minus sign here, while
  // angle() reports within 0 to 360.
  EXPECT_NEAR(child.transform().localAngle(), -20.0f, 1e-3f);
}

TEST_F(TransformMaths, AnglesAreReportedInZeroTo360) {
  struct Case {
    float set;
    float expect;
  };
  // Whole turns are added or taken away: -450 + 720 = 270 and 370 - 360 = 10. For 720 the result
  // must be 0, so a reading just under 360 would fail.
  for (Case c : {Case{-90, 270}, Case{370, 10}, Case{720, 0}, Case{-450, 270}}) {
    parent.transform().setAngle(c.set);
    EXPECT_NEAR(parent.transform().angle(), c.expect, 1e-3f) << c.set;
    EXPECT_NEAR(parent.transform().rotation().zDegrees(), c.expect, 1e-3f) << c.set;
  }
}

TEST_F(TransformMaths, QuaternionFormMatchesTheAngle) {
  parent.transform().setRotation(eng::Quat::fromZ(60));
  EXPECT_NEAR(parent.transform().angle(), 60.0f, 1e-3f);
  // Turns about the same axis add up under multiplication: 30 + 45 = 75.
  eng::Quat q = eng::Quat::fromZ(30) * eng::Quat::fromZ(45);
  EXPECT_NEAR(q.zDegrees(), 75.0f, 1e-3f);
}

TEST_F(TransformMaths, ReparentingKeepsTheWorldPose) {
  parent.transform().setPosition({5, 5, 0});
  parent.transform().setAngle(45);
  eng::Entity& other = world.create("other");
  other.transform().setPosition({-1, 2, 0});
  other.transform().setAngle(10);
  child.transform().setPosition({1, 1, 0});
  child.transform().setAngle(100);
  // The world position and angle stay, so the local ones must be worked out anew against the other
  // parent, whose own turn is 10 instead of 45 degrees.
  child.transform().setParent(&other.transform());
  expectNear(child.transform().position().xy(), {1, 1});
  EXPECT_NEAR(child.transform().angle(), 100.0f, 1e-3f);
  EXPECT_EQ(parent.transform().childCount(), 0);
  EXPECT_EQ(other.transform().child(0), &child.transform());
  child.transform().setParent(nullptr);
  // Without a parent, local and world values are the same.
  expectNear(child.transform().localPosition().xy(), {1, 1});
  // An entity that loses its parent joins the roots at the end of the list.
  EXPECT_EQ(world.roots().back(), &child);
}

TEST_F(TransformMaths, ToLocalInvertsToWorldThroughMirroredScale) {
  parent.transform().setPosition({2, -1, 0});
  parent.transform().setAngle(20);
  // A negative x mirrors and the uneven sizes stretch, so going back must undo each step in
  // reverse order. Subtracting positions and angles alone would not return p.
  parent.transform().setLocalScale({-1.5f, 0.5f, 1});
  child.transform().setLocalPosition({0.3f, 0.7f, 0});
  child.transform().setLocalAngle(-35);
  for (Vec2 p : {Vec2{0, 0}, Vec2{1, 2}, Vec2{-3, 0.5f}})
    expectNear(child.transform().toLocal(child.transform().toWorld(p)), p);
}

TEST_F(TransformMaths, FindsDescendantsByPath) {
  eng::Entity& grandchild = world.create("leaf", &child);
  // The path starts below the entity that is asked, so it does not contain "parent". A path that
  // leads nowhere gives null.
  EXPECT_EQ(parent.find("child/leaf"), &grandchild);
  EXPECT_EQ(parent.find("child/none"), nullptr);
  EXPECT_EQ(&grandchild.rootEntity(), &parent);
}

}  // namespace
}  // namespace fftest
