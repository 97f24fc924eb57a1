// The ragdoll's numeric fields as data gives them: forces, radii, delays and scales outside what their
// kind allows, and chains longer than a chain walk goes, are refused naming the field.

#include <gtest/gtest.h>

#include "support/field_ranges.h"

namespace fftest {
namespace {

// Pairs component JSON with the field path and the message expected for a value out of range, and
// runs each row as a test of its own through expectFieldRange. Fields inside an inline movement
// record are reported with the record's name in the path, as in /movement/jumpForce. Several rows
// sit just past a limit, such as 101 against 100 or 1025 against 1024, while the row at the bounds
// uses limits themselves.
const FieldRangeCase CASES[] = {
    {"negative muscle force", R"({"type": "RagdollLimb", "muscleForce": -1})", "/muscleForce",
     "expected a number from 0 to 1000000"},
    {"negative ground check radius", R"({"type": "RagdollLimb", "groundCheckRadius": -0.25})", "/groundCheckRadius",
     "expected a number from 0"},
    {"negative muscle-off delay", R"({"type": "RagdollCreature", "deactivateMusclesInAirDelay": -1})",
     "/deactivateMusclesInAirDelay", "expected a number from 0"},
    {"movement gravity scale past its bound", R"({"type": "RagdollCreature", "movement": {"jumpGravityScale": 101}})",
     "/movement/jumpGravityScale", "expected a number from -100 to 100"},
    {"negative jump force", R"({"type": "RagdollCreature", "movement": {"jumpForce": -200}})", "/movement/jumpForce",
     "expected an integer from 0"},
    {"movement at its bounds",
     R"({"type": "RagdollCreature", "movement": {"fallGravityScale": -100, "jumpDelay": 0, "jumpForce": 1000000}})", "",
     ""},
    {"chain longer than a walk goes", R"({"type": "RagdollLimbIK", "chainLength": 1025})", "/chainLength",
     "expected an integer from 0 to 1024"},
    {"negative chain", R"({"type": "RagdollLimbIK", "chainLength": -1})", "/chainLength", "expected an integer from 0"},
    {"negative IK force", R"({"type": "RagdollLimbIK", "ikMuscleForce": -3})", "/ikMuscleForce",
     "expected a number from 0"},
    {"flip scale of nothing", R"({"type": "RotationFlipper", "scale": 0})", "/scale",
     "expected a number from 0.001 to 1000"},
    {"flip scale past its bound", R"({"type": "RotationFlipper", "scale": 1000.5})", "/scale",
     "expected a number from 0.001 to 1000"},
    {"negative walk cycle rate", R"({"type": "LimbWalkCycle", "cyclesPerSecond": -1.6})", "/cyclesPerSecond",
     "expected a number from 0"},
};

// Each row becomes a separate test instance, so one failing row does not keep the others from
// running.
class BodyRanges : public ::testing::TestWithParam<FieldRangeCase> {};

TEST_P(BodyRanges, RefuseValuesOutsideTheirKind) { expectFieldRange(GetParam()); }

// CaseName supplies the instance names. GoogleTest requires them to be unique within the suite, so
// no two rows may produce the same one.
INSTANTIATE_TEST_SUITE_P(Cases, BodyRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
