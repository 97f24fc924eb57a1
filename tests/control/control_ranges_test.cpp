// The control components' numeric fields as data gives them: ranges, dead zones and spring rates outside
// what their kind allows are refused naming the field.

#include <gtest/gtest.h>

#include "support/field_ranges.h"

namespace fftest {
namespace {

const FieldRangeCase CASES[] = {
    {"negative attack range", R"({"type": "AIController", "attackRange": -30})", "/attackRange",
     "expected a number from 0 to 1000000"},
    {"dead zone past the whole stick", R"({"type": "DesktopStickDriver", "deadZone": 1.5})", "/deadZone",
     "expected a number from 0 to 1"},
    {"negative dead zone", R"({"type": "DesktopStickDriver", "deadZone": -0.2})", "/deadZone",
     "expected a number from 0 to 1"},
    {"touch controls hiding before any time", R"({"type": "TouchControlVisibility", "hideAfter": -1})", "/hideAfter",
     "expected a number from 0 to 600"},
    {"negative grab spring", R"({"type": "Grab", "springfrequency": -1})", "/springfrequency",
     "expected a number from 0"},
    {"a shake past the screen", R"({"type": "CameraFollow", "shakeMaxOffset": 6})", "/shakeMaxOffset",
     "expected a number from 0 to 5"},
    {"a shake that never dies", R"({"type": "CameraFollow", "shakeDecay": 0})", "/shakeDecay",
     "expected a number above 0, up to 1000"},
};

class ControlRanges : public ::testing::TestWithParam<FieldRangeCase> {};

TEST_P(ControlRanges, RefuseValuesOutsideTheirKind) { expectFieldRange(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, ControlRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
