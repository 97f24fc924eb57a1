// The body's components as data files name them: every registered field reaches its component, the
// movement record is shared by path and refused with its bad key, and the record's defaults.

#include <gtest/gtest.h>

#include <string>

#include "body/disable_collider2d.h"
#include "body/ragdoll_creature.h"
#include "body/ragdoll_creature_movement.h"
#include "body/ragdoll_limb.h"
#include "body/ragdoll_limb_ik.h"
#include "body/rotation_flipper.h"
#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Writes scene and record JSON into a temporary directory, opens a world on it and reads the
// loaded components back through their public fields. The files have to be in the directory before
// loadSceneNow runs, since the scene and a shared record are found there by name. One test checks
// a large scene field by field, the next expects whole loads to fail with the cause in the log,
// and the last builds a record directly, without a world.
class BodyData : public ::testing::Test {
 protected:
  void SetUp() override { eng::log::setConsoleLevel(eng::log::Level::Error); }
  // The level is set for the whole log, not for one world, so tests that run later in the same
  // process would otherwise keep Error.
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }
  TempDir dir;
};

// FighterA and FighterB name the same record path while FighterC writes its record inline, which
// gives the sharing checks both cases. References are slash paths from the root entity. ArmIK's
// chain runs from Arm up to Torso, which Arm's hinge joins.
const char* FIGHTERS = R"({"entities": [
  {"name": "FighterA", "components": [
     {"type": "RagdollCreature", "movement": "Movement/Shared", "centerObj": "FighterA/Torso", "aiCont": true,
      "deactivateMusclesInAir": false, "deactivateMusclesInAirDelay": 0.5, "useAnimation": true},
     {"type": "DisableCollider2D", "target1": "ThisColliders", "target2": "ThisAndChildrenColliders"}],
   "children": [
     {"name": "Torso", "components": [
        {"type": "RigidBody", "mass": 4}, {"type": "BoxCollider", "size": [1, 2]},
        {"type": "RagdollLimb", "isCenterOfRagdoll": true, "muscleForce": 2.5, "muscleRotation": 10,
         "isActiveGroundDetection": true, "groundLayer": 256, "groundCheckOriginOffset": [0, -1.5],
         "groundCheckRadius": 0.3, "useCustomCenterOfMass": true, "customCenterOfMass": [0, 0.2],
         "isMuscleActive": false, "isGizmos": true, "isMuscleRotationEditor": true}],
      "children": [
        {"name": "Arm", "position": [1, 0], "components": [
           {"type": "RigidBody"}, {"type": "BoxCollider"}, {"type": "RagdollLimb"},
           {"type": "HingeJoint", "connectedBody": "FighterA/Torso"}]}]},
     {"name": "Aim", "components": [{"type": "FollowMouse"}]},
     {"name": "ArmIK", "components": [
        {"type": "RagdollLimbIK", "fMouse": "FighterA/Aim", "ikTarget": "FighterA/Aim",
         "firstLimb": "FighterA/Torso/Arm", "lastLimb": "FighterA/Torso", "chainLengthResolver": "Automatic",
         "chainLength": 5, "isActive": true, "isUseIKForce": false, "ikMuscleForce": 0.5,
         "forceLimbToBeActive": false, "angle": 45}]},
     {"name": "Item", "tag": "sword", "components": [
        {"type": "RotationFlipper", "scale": 1.5, "offsetX": 0.1, "fMouse": "FighterA/Aim", "flipMode": "Z",
         "activeRotationFlip": true}]}]},
  {"name": "FighterB", "components": [{"type": "RagdollCreature", "movement": "Movement/Shared"}]},
  {"name": "FighterC", "components": [{"type": "RagdollCreature", "movement": {"jumpDelay": 0.1}}]},
  {"name": "Switcher", "components": [{"type": "RagdollSwitcher"}]}]})";

// One load feeds every check below: parsed values, references between entities, and values the
// components work out themselves, such as the limb list and the chain.
TEST_F(BodyData, EveryFieldIsReadAndTheMovementRecordIsSharedByPath) {
  dir.write("scenes/Fighters.json", FIGHTERS);
  dir.write("data/Movement/Shared.json", R"({"highForce": 300, "jumpDelay": 0.5, "isSmootherWalking": true})");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  // A failed load has to end the test here, because the lookups below are dereferenced without a
  // null check.
  ASSERT_TRUE(world.scenes().loadSceneNow("Fighters"));

  auto* a = world.findByName("FighterA")->get<ff::RagdollCreature>();
  auto* b = world.findByName("FighterB")->get<ff::RagdollCreature>();
  auto* c = world.findByName("FighterC")->get<ff::RagdollCreature>();
  ASSERT_TRUE(a->movement && b->movement && c->movement);
  // Compares addresses, not contents: two equal copies would fail.
  EXPECT_EQ(a->movement.get(), b->movement.get());
  EXPECT_EQ(a->movement->highForce, 300);
  EXPECT_FLOAT_EQ(a->movement->jumpDelay, 0.5f);
  EXPECT_TRUE(a->movement->isSmootherWalking);
  EXPECT_EQ(a->movement->movementSpeed, 18);  // not in the file: the default
  // The inline record takes nothing from the shared one: its highForce is the default 240, not the
  // 300 in Shared.json.
  EXPECT_NE(c->movement.get(), a->movement.get());
  EXPECT_FLOAT_EQ(c->movement->jumpDelay, 0.1f);
  EXPECT_EQ(c->movement->highForce, 240);

  eng::Entity* torso = world.findByName("FighterA/Torso");
  EXPECT_EQ(a->centerObj.get(), torso);
  EXPECT_TRUE(a->aiCont);
  EXPECT_FALSE(a->deactivateMusclesInAir);
  EXPECT_FLOAT_EQ(a->deactivateMusclesInAirDelay, 0.5f);
  EXPECT_TRUE(a->useAnimation);
  // The scene lists no limbs for the creature. The two are Torso and its child Arm, so the search
  // goes deeper than direct children.
  ASSERT_EQ(a->ragdollLimbs.size(), 2u);
  EXPECT_EQ(a->centerOfMass.get(), torso->get<ff::RagdollLimb>());

  auto* limb = torso->get<ff::RagdollLimb>();
  EXPECT_FLOAT_EQ(limb->muscleForce, 2.5f);
  EXPECT_FLOAT_EQ(limb->muscleRotation, 10.0f);
  EXPECT_TRUE(limb->isActiveGroundDetection);
  EXPECT_EQ(limb->groundLayer, 256u);
  EXPECT_EQ(limb->groundCheckOriginOffset, (eng::Vec2{0.0f, -1.5f}));
  EXPECT_FLOAT_EQ(limb->groundCheckRadius, 0.3f);
  EXPECT_TRUE(limb->useCustomCenterOfMass);
  EXPECT_EQ(limb->customCenterOfMass, (eng::Vec2{0.0f, 0.2f}));
  EXPECT_FALSE(limb->isMuscleActive);
  EXPECT_TRUE(limb->isGizmos && limb->isMuscleRotationEditor);
  // Made with its tree: the limb found its body after the body's fields were set.
  EXPECT_NEAR(limb->currentInertia, 4.0f * (1.0f + 4.0f) / 12.0f, 1e-4f);

  auto* ik = world.findByName("FighterA/ArmIK")->get<ff::RagdollLimbIK>();
  EXPECT_EQ(ik->currentChainLengthResolver, ff::ChainLengthResolver::Automatic);
  EXPECT_EQ(ik->chainLength, 1);  // from the joints, not the file's 5
  // The list counts limbs and chainLength counts the joints between them, so one hinge gives two
  // limbs. The list starts at lastLimb, the Torso, not at firstLimb.
  ASSERT_EQ(ik->limbs.size(), 2u);
  EXPECT_EQ(ik->limbs[0].get(), torso);
  EXPECT_TRUE(ik->fMouse && ik->ikTarget && ik->isActive);
  EXPECT_FALSE(ik->isUseIKForce || ik->forceLimbToBeActive);
  EXPECT_FLOAT_EQ(ik->ikMuscleForce, 0.5f);
  EXPECT_FLOAT_EQ(ik->angle, 45.0f);

  auto* flipper = world.findByName("FighterA/Item")->get<ff::RotationFlipper>();
  EXPECT_FLOAT_EQ(flipper->scale, 1.5f);
  EXPECT_FLOAT_EQ(flipper->offsetX, 0.1f);
  EXPECT_EQ(flipper->flipMode, ff::FlipMode::Z);
  EXPECT_EQ(flipper->fMouse.get(), world.findByName("FighterA/Aim"));
  EXPECT_TRUE(flipper->activeRotationFlip);

  auto* disable = world.findByName("FighterA")->get<ff::DisableCollider2D>();
  // The current targets are the ones the component has applied, so these checks cover the reading
  // of target1 and target2 as well as their first use.
  EXPECT_EQ(disable->currentTarget1, ff::Target::ThisColliders);
  EXPECT_EQ(disable->currentTarget2, ff::Target::ThisAndChildrenColliders);

  // Operations are callable by name, as buttons and delayed calls use them.
  EXPECT_TRUE(a->callOperation("ActivateAllMuscles"));
  // The scene loaded this limb with its muscle off, so true can only come from the operation.
  EXPECT_TRUE(limb->isMuscleActive);
  EXPECT_TRUE(limb->callOperation("ResetMuscleRotation"));
  EXPECT_EQ(limb->muscleRotation, 0.0f);
}

// A bad record fails the whole scene, not just its component: the load returns false and entity F
// does not exist afterwards.
TEST_F(BodyData, ABadMovementRecordRefusesTheFileNamingTheKey) {
  struct Case {
    const char* name;
    // Raw JSON pasted unescaped into the scene text, so a path carries its own quotes while an
    // inline record is an object.
    const char* movement;  // the creature's field
    const char* record;    // the shared file, or nullptr
    // Text the log must contain: the bad key, or the path when the record itself is missing.
    const char* mentions;
  };
  const Case cases[] = {
      {"unknown key inline", R"({"jumpDelays": 1})", nullptr, "jumpDelays"},
      {"wrong type inline", R"({"highForce": 2.5})", nullptr, "highForce"},
      {"unknown key in the shared file", R"("Movement/Bad")", R"({"blueForces": 1})", "blueForces"},
      {"missing shared file", R"("Movement/Missing")", nullptr, "Movement/Missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("scenes/Bad.json",
              std::string(R"({"entities": [{"name": "F", "components": [{"type": "RagdollCreature", "movement": )") +
                  c.movement + "}]}]}");
    // Bad.json stays in the directory for the next case, which is why that case names a different
    // path, one that is never written.
    if (c.record) dir.write("data/Movement/Bad.json", c.record);
    // A new world for each case starts without entities, so the check for F sees only this load.
    eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
    eng::log::Capture log;
    EXPECT_FALSE(world.scenes().loadSceneNow("Bad"));
    EXPECT_TRUE(log.contains(c.mentions)) << log.text();
    EXPECT_EQ(world.findByName("F"), nullptr);
  }
}

TEST(BodyMovementRecord, ANewRecordHoldsTheTuningDefaults) {
  ff::RagdollCreatureMovement m;
  EXPECT_EQ(m.movementSpeed, 18);
  EXPECT_EQ(m.movementLerpFactor, 25);
  EXPECT_EQ(m.jumpMovementSpeed, 8);
  EXPECT_FLOAT_EQ(m.jumpDelay, 0.75f);
  EXPECT_EQ(m.highForce, 240);
  EXPECT_EQ(m.blueForce, 350);
  EXPECT_EQ(m.jumpForce, 200);
  EXPECT_FLOAT_EQ(m.jumpGravityScale, 2.0f);
  EXPECT_FLOAT_EQ(m.fallGravityScale, 2.0f);
  EXPECT_FLOAT_EQ(m.groundGravityScale, 0.5f);
  EXPECT_TRUE(m.isRemoveYVelocityBeforeJumping);
  EXPECT_TRUE(m.isRemoveXVelocityBeforeDirectionSwitch);
  EXPECT_FALSE(m.isSmootherWalking);
  EXPECT_FALSE(m.useNewInputSystem);
  // Fourteen is the number of fields checked above. Registering another one fails here until its
  // default is added to the list.
  EXPECT_EQ(eng::recordType<ff::RagdollCreatureMovement>().fields.size(), 14u);
}

}  // namespace
}  // namespace fftest
