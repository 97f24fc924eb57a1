// The camera follow: the camera takes the followed entity's world x and y at each fixed step, keeps its
// own depth, and stays where it is without a target. Its shake stays within its bound, dies away in
// real time back to the followed point, is set by the strongest recent jolt, and is felt less the
// further a jolt is from the camera.

#include <cmath>
#include <limits>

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

TEST_F(ControlCameraFollow, AShakeStaysWithinItsBoundAndDiesAwayInRealTimeBackToTheFollowedPoint) {
  eng::Entity& body = make("Torso", {5.0f, 3.0f});
  follow->followTransform.reset(&body);
  step();
  follow->addShake(1.0f);
  // Time standing still (a hit pause) does not hold the shake: it runs on real time.
  world.clock().setTimeScale(0.0f);
  const float frame = 1.0f / 60.0f;
  float largest = 0.0f;
  float last = follow->shake();
  const int frames = static_cast<int>(std::ceil(1.0f / follow->shakeDecay / frame)) + 2;
  for (int i = 0; i < frames; ++i) {
    world.frame(frame);
    const eng::Vec2 off = cameraAt().xy() - eng::Vec2{5.0f, 3.0f};
    EXPECT_LE(off.length(), follow->shakeMaxOffset + 1e-5f) << "frame " << i;
    EXPECT_NEAR((off - follow->shakeOffset()).length(), 0.0f, 1e-5f) << "frame " << i;
    EXPECT_LE(follow->shake(), last) << "frame " << i;
    last = follow->shake();
    largest = std::max(largest, off.length());
  }
  EXPECT_GT(largest, follow->shakeMaxOffset * 0.3f) << "a full shake is seen";
  EXPECT_EQ(follow->shake(), 0.0f);
  EXPECT_EQ(cameraAt(), (Vec3{5.0f, 3.0f, -10.0f})) << "back exactly where it follows";

  // The shake rides on the following: the camera moves on with its target while it shakes.
  world.clock().setTimeScale(1.0f);
  follow->addShake(0.5f);
  body.transform().setPosition({8.0f, 1.0f, 0.0f});
  step();
  EXPECT_EQ(cameraAt().xy() - follow->shakeOffset(), (eng::Vec2{8.0f, 1.0f}));
}

TEST_F(ControlCameraFollow, TheStrongestRecentJoltSetsTheShakeAndNonsenseAddsNone) {
  for (int i = 0; i < 10; ++i) follow->addShake(0.3f);
  EXPECT_FLOAT_EQ(follow->shake(), 0.3f) << "a hail of small hits is no big one";
  follow->addShake(0.8f);
  EXPECT_FLOAT_EQ(follow->shake(), 0.8f);
  for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 0.1f}) follow->addShake(bad);
  EXPECT_FLOAT_EQ(follow->shake(), 0.8f);
  follow->addShake(7.0f);
  EXPECT_EQ(follow->shake(), 1.0f);
}

TEST_F(ControlCameraFollow, AJoltIsFeltLessTheFurtherItIsFromTheCamera) {
  const float near = ff::CAMERA_SHAKE_NEAR_DISTANCE;
  const float far = ff::CAMERA_SHAKE_FAR_DISTANCE;
  struct Case {
    float distance;
    float felt;
  };
  const Case cases[] = {{0.0f, 1.0f}, {near, 1.0f}, {(near + far) * 0.5f, 0.5f}, {far, 0.0f}, {far * 3.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    ff::CameraFollow& fresh = make("Camera", {2.0f, 4.0f}).add<ff::CameraFollow>();
    EXPECT_NEAR(fresh.addShakeAt(eng::Vec2{2.0f, 4.0f - c.distance}, 0.8f), c.felt, 1e-5f);
    EXPECT_NEAR(fresh.shake(), 0.8f * c.felt, 1e-5f);
  }
}

}  // namespace
}  // namespace fftest
