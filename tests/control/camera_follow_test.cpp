// The camera follow: the camera takes the followed entity's world x and y at each fixed step, keeps its
// own depth, and stays where it is without a target.

#include "control/camera_follow.h"
#include "control_fixture.h"

namespace fftest {
namespace {

using eng::Vec3;

class ControlCameraFollow : public ControlTest {
 protected:
  ControlCameraFollow() {
    camera = &make("Camera");
    camera->transform().setPosition({0.0f, 1.5f, -10.0f});
    follow = &camera->add<ff::CameraFollow>();
  }
  Vec3 cameraAt() const { return camera->transform().position(); }
  /// One frame too short for a fixed step.
  void frameWithoutFixedStep() { world.frame(world.clock().fixedDeltaTime() * 0.25f); }

  eng::Entity* camera = nullptr;
  ff::CameraFollow* follow = nullptr;
};

TEST_F(ControlCameraFollow, TakesTheTargetsWorldXAndYAtEachFixedStepAndKeepsItsDepth) {
  eng::Entity& parent = make("Fighter", {2.0f, 1.0f});
  eng::Entity& body = make("Torso", {5.0f, 3.0f}, &parent);
  body.transform().setLocalPosition({3.0f, 2.0f, 4.0f});  // world (5, 3) under the parent
  follow->followTransform.reset(&body);
  step();
  EXPECT_EQ(cameraAt(), (Vec3{5.0f, 3.0f, -10.0f}));

  body.transform().setPosition({-7.0f, 0.5f, 0.0f});
  frameWithoutFixedStep();
  EXPECT_EQ(cameraAt(), (Vec3{5.0f, 3.0f, -10.0f}));  // only fixed steps move it
  step();
  EXPECT_EQ(cameraAt(), (Vec3{-7.0f, 0.5f, -10.0f}));
}

TEST_F(ControlCameraFollow, WithoutATargetOrOnceItIsGoneTheCameraStays) {
  step(3);
  EXPECT_EQ(cameraAt(), (Vec3{0.0f, 1.5f, -10.0f}));

  eng::Entity& body = make("Torso", {4.0f, 4.0f});
  follow->followTransform.reset(&body);
  step();
  world.destroy(body);
  step(3);
  EXPECT_FALSE(follow->followTransform);
  EXPECT_EQ(cameraAt(), (Vec3{4.0f, 4.0f, -10.0f}));
}

}  // namespace
}  // namespace fftest
