// The damage and HUD components' numeric fields as data gives them: a flip-book without a rate, a
// popup counting below zero, a bar of no full hit points and a counter stepping backwards are refused
// naming the field.

#include <gtest/gtest.h>

#include "support/field_ranges.h"

namespace fftest {
namespace {

const FieldRangeCase CASES[] = {
    {"flip-book of no rate", R"({"type": "AnimatedTexture", "fps": 0})", "/fps",
     "expected a number above 0, up to 1000"},
    {"flip-book starting before its first frame", R"({"type": "AnimatedTexture", "frameIndex": -1})", "/frameIndex",
     "expected an integer from 0"},
    {"popup counting to below zero", R"({"type": "BoneBonus", "targetNum": -5})", "/targetNum",
     "expected a number from 0 to 1000"},
    {"popup stepping backwards", R"({"type": "BoneBonus", "step": -0.07})", "/step", "expected a number from 0"},
    {"no full hit points", R"({"type": "Health", "maxHealth": 0})", "/maxHealth", "expected an integer above 0"},
    {"hit points below zero load", R"({"type": "Health", "health": -20})", "", ""},
    {"counter stepping backwards", R"({"type": "NumberEffect", "step": -1})", "/step", "expected a number from 0"},
    {"a stain of negative life", R"({"type": "ColorSplatStain", "lifetime": -2})", "/lifetime",
     "expected a number from 0 to 600"},
    {"a hit pause that hangs the game", R"({"type": "ImpactFeedback", "hitPauseSeconds": 3})", "/hitPauseSeconds",
     "expected a number from 0 to 1"},
    {"a hit pause speeding time up", R"({"type": "ImpactFeedback", "hitPauseTimeScale": 2})", "/hitPauseTimeScale",
     "expected a number from 0 to 1"},
};

class HudRanges : public ::testing::TestWithParam<FieldRangeCase> {};

TEST_P(HudRanges, RefuseValuesOutsideTheirKind) { expectFieldRange(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, HudRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
