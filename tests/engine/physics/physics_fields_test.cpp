// The physics components' fields as data gives them: every value Box2D would assert on (negative
// damping, empty or absurd shapes, unordered limits) is refused naming the field, and values at the
// bounds of their ranges are simulated without a NaN.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Builds a small scene for each row, a floor with one body above it, and checks how loading it
// ends. A row with an expected message must fail to load, and the log must hold the scene file,
// the JSON path of the refused value and the reason. A row without one must load, run for half a
// second and leave the body with finite numbers. Several limits are tried from both sides: a box
// side of 10000.5 is refused, while 10000 loads and is simulated.
struct PhysicsCase {
  const char* label;
  // Spliced as it stands into the body's component list, so it must be valid JSON with commas
  // between the components. Its order fixes the indices used in path: 0 is the RigidBody, 1 the
  // collider and 2 the joint, where there is one.
  const char* components;  // the falling body's components after its RigidBody
  // A value that is wrong by itself is named down to its field, as in /1/size. Hinge limits out of
  // order are reported at the component, /2, because neither angle is wrong alone.
  const char* path;        // where the refusal points (below /entities/1/components); empty: loads
  // Searched for as a substring, so a part of the message such as "above 0" is enough. An empty
  // string here, not an empty path, is what makes the test expect a successful load.
  const char* expected;
};
FFTEST_PRINTS_AS_LABEL(PhysicsCase)

const PhysicsCase CASES[] = {
    {"negative mass", R"({"type": "RigidBody", "mass": -1}, {"type": "BoxCollider"})", "/0/mass",
     "expected a number from 0 to 1000000"},
    {"mass beyond float range", R"({"type": "RigidBody", "mass": 1e39}, {"type": "BoxCollider"})", "/0/mass",
     "expected a number from 0 to 1000000"},
    {"mass at its bound", R"({"type": "RigidBody", "mass": 1000000}, {"type": "BoxCollider"})", "", ""},
    {"negative inertia", R"({"type": "RigidBody", "inertia": -0.1}, {"type": "BoxCollider"})", "/0/inertia",
     "expected a number from 0"},
    {"negative linear damping", R"({"type": "RigidBody", "linearDamping": -0.5}, {"type": "BoxCollider"})",
     "/0/linearDamping", "expected a number from 0"},
    {"negative angular damping", R"({"type": "RigidBody", "angularDamping": -2}, {"type": "BoxCollider"})",
     "/0/angularDamping", "expected a number from 0"},
    {"damping at its bound", R"({"type": "RigidBody", "linearDamping": 1000000}, {"type": "BoxCollider"})", "", ""},
    {"gravity scale past its bound", R"({"type": "RigidBody", "gravityScale": 100.5}, {"type": "BoxCollider"})",
     "/0/gravityScale", "expected a number from -100 to 100"},
    {"gravity scale at its bound", R"({"type": "RigidBody", "gravityScale": -100}, {"type": "BoxCollider"})", "", ""},
    {"box of no width", R"({"type": "RigidBody"}, {"type": "BoxCollider", "size": [0, 1]})", "/1/size",
     "expected a list of two numbers, each number above 0, up to 10000"},
    {"box of negative size", R"({"type": "RigidBody"}, {"type": "BoxCollider", "size": [1, -1]})", "/1/size",
     "above 0"},
    {"box past the largest size", R"({"type": "RigidBody"}, {"type": "BoxCollider", "size": [10000.5, 1]})", "/1/size",
     "up to 10000"},
    {"box of the largest size", R"({"type": "RigidBody"}, {"type": "BoxCollider", "size": [10000, 0.01]})", "", ""},
    {"circle of no radius", R"({"type": "RigidBody"}, {"type": "CircleCollider", "radius": 0})", "/1/radius",
     "expected a number above 0, up to 10000"},
    {"circle too small for a float", R"({"type": "RigidBody"}, {"type": "CircleCollider", "radius": 1e-60})",
     "/1/radius", "above 0"},
    {"tiny circle", R"({"type": "RigidBody"}, {"type": "CircleCollider", "radius": 1e-6})", "", ""},
    {"capsule of no length", R"({"type": "RigidBody"}, {"type": "CapsuleCollider", "size": [0.2, 0]})", "/1/size",
     "above 0"},
    {"polygon point out of reach",
     R"({"type": "RigidBody"}, {"type": "PolygonCollider", "points": [[0, 0], [20000, 0], [0, 1]]})", "/1/points",
     "each number from -10000 to 10000"},
    {"offset out of reach", R"({"type": "RigidBody"}, {"type": "CircleCollider", "offset": [0, -10001]})", "/1/offset",
     "from -10000 to 10000"},
    {"offset at its reach", R"({"type": "RigidBody"}, {"type": "CircleCollider", "offset": [10000, -10000]})", "", ""},
    {"negative density", R"({"type": "RigidBody"}, {"type": "CircleCollider", "density": -1})", "/1/density",
     "expected a number from 0"},
    {"negative friction", R"({"type": "RigidBody"}, {"type": "CircleCollider", "friction": -0.1})", "/1/friction",
     "expected a number from 0"},
    {"bounciness past 1", R"({"type": "RigidBody"}, {"type": "CircleCollider", "bounciness": 1.5})", "/1/bounciness",
     "expected a number from 0 to 1"},
    {"hinge limits out of order",
     R"({"type": "RigidBody"}, {"type": "CircleCollider"},
        {"type": "HingeJoint", "useLimits": true, "lowerAngle": 30, "upperAngle": -30})",
     "/2", "lowerAngle 30 is above upperAngle -30; expected lowerAngle at most upperAngle"},
    {"hinge limits equal",
     R"({"type": "RigidBody"}, {"type": "CircleCollider"},
        {"type": "HingeJoint", "useLimits": true, "lowerAngle": 10, "upperAngle": 10})",
     "", ""},
    {"negative motor torque",
     R"({"type": "RigidBody"}, {"type": "CircleCollider"}, {"type": "HingeJoint", "maxMotorTorque": -5})",
     "/2/maxMotorTorque", "expected a number from 0"},
    {"anchor out of reach",
     R"({"type": "RigidBody"}, {"type": "CircleCollider"}, {"type": "HingeJoint", "anchor": [1e5, 0]})", "/2/anchor",
     "from -10000 to 10000"},
    {"negative spring distance",
     R"({"type": "RigidBody"}, {"type": "CircleCollider"},
        {"type": "SpringJoint", "autoDistance": false, "distance": -1})",
     "/2/distance", "expected a number from 0 to 10000"},
    {"negative spring frequency",
     R"({"type": "RigidBody"}, {"type": "CircleCollider"}, {"type": "SpringJoint", "frequency": -2})", "/2/frequency",
     "expected a number from 0"},
    {"stiff spring at its bound",
     R"({"type": "RigidBody"}, {"type": "CircleCollider"},
        {"type": "SpringJoint", "frequency": 1000000, "dampingRatio": 1000000})",
     "", ""},
    {"negative weld damping",
     R"({"type": "RigidBody"}, {"type": "CircleCollider"}, {"type": "FixedJoint", "dampingRatio": -1})",
     "/2/dampingRatio", "expected a number from 0"},
};

class PhysicsFields : public ::testing::TestWithParam<PhysicsCase> {
 protected:
  // Owned by the fixture, so each row writes its scene into a directory of its own, and the world,
  // a local of the test body, is destroyed before the directory.
  TempDir dir;
};

// Two rows probe the limits of float itself: 1e39 is above the largest float, about 3.4e38, and
// 1e-60 would round to 0, so it has to be refused by a field that must be above 0.
TEST_P(PhysicsFields, RefuseWhatBox2DWouldAssertOnAndSimulateTheirBounds) {
  const PhysicsCase& c = GetParam();
  // A floor, and above it a body with the case's components.
  dir.write("scenes/S.json", std::string(R"({"entities": [
      {"name": "Floor", "position": [0, -1], "components": [{"type": "BoxCollider", "size": [40, 1]}]},
      {"name": "Body", "position": [0, 2], "components": [)") +
                                 c.components + "]}]}");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  // Must exist before the load, or the refusal would be logged before anything listens for it.
  eng::log::Capture capture;
  bool loaded = world.scenes().loadSceneNow("S");
  if (*c.expected) {
    EXPECT_FALSE(loaded);
    // The floor is entity 0 and the body entity 1. For "negative mass" the text sought is the
    // scene file's path followed by ": /entities/1/components/0/mass: ".
    std::string at = dir.file("scenes/S.json") + ": /entities/1/components" + c.path + ": ";
    EXPECT_NE(capture.text().find(at), std::string::npos) << capture.text();
    // The whole log is streamed on failure, so a message that was reworded can be read straight
    // from the test output.
    EXPECT_NE(capture.text().find(c.expected), std::string::npos) << capture.text();
    // A refused scene leaves no body to simulate.
    return;
  }
  ASSERT_TRUE(loaded) << capture.text();
  // Thirty frames of a sixtieth of a second let the body fall and any collider or joint act, so a
  // bad value has time to spread into its motion.
  for (int i = 0; i < 30; ++i) world.frame(1.0f / 60.0f);
  // The floor has only a collider, so the first RigidBody found can only be the case's body.
  const auto* body = world.findFirst<eng::RigidBody>();
  ASSERT_NE(body, nullptr);
  // isfinite rejects infinities as well as NaN, so a value that overflows fails here too.
  EXPECT_TRUE(std::isfinite(body->position().x) && std::isfinite(body->position().y) && std::isfinite(body->angle()));
  EXPECT_TRUE(std::isfinite(body->velocity().x) && std::isfinite(body->velocity().y));
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsFields, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
