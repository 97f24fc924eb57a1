// The match components' fields as data gives them: item codes, counts, crates and moving pieces outside
// what their kind allows are refused naming the field.

#include <gtest/gtest.h>

#include "support/field_ranges.h"

namespace fftest {
namespace {

// Feeds small JSON component descriptions, one per row, to a shared range check, so a new limit
// needs only a new row here. A row holds a label, the component's JSON, the path of the field at
// fault and text expected of the refusal. Several rows sit just past a limit: item codes run from
// 1 to 8, so in [2, 9] only the 9 is at fault, and a room of 256 is one over 255. The last row is
// the counterpart, with values that are all in range.
const FieldRangeCase CASES[] = {
    {"item code past the last weapon", R"({"type": "Game_Manager", "chestItems": [2, 9]})", "/chestItems",
     "expected a list of integers, each from 1 to 8"},
    {"item code 0", R"({"type": "GamePlay", "chestItems": [0]})", "/chestItems",
     "expected a list of integers, each from 1 to 8"},
    {"a crate that does not exist", R"({"type": "Game_Manager", "selectedType": "Gold"})", "/selectedType",
     "expected one of"},
    {"a mode other than single or multi player", R"({"type": "Game_Manager", "PlayerMode": 2})", "/PlayerMode",
     "expected an integer from 0 to 1"},
    {"negative computer fighter count", R"({"type": "GamePlay", "aiNum": -1})", "/aiNum",
     "expected an integer from 0 to 1000000"},
    {"a moving piece without a period", R"({"type": "LevelMover", "period": 0})", "/period",
     "expected a number from 0.1 to 600"},
    {"a moving piece past the arena", R"({"type": "LevelMover", "offset": [0, 500]})", "/offset", "expected"},
    {"a phase past one period", R"({"type": "LevelMover", "phase": 1.5})", "/phase", "expected a number from 0 to 1"},
    {"a room for nobody", R"({"type": "Launcher_Rag", "maxPlayersPerRoom": 0})", "/maxPlayersPerRoom",
     "expected an integer from 1 to 255"},
    {"a room past the protocol's count", R"({"type": "Launcher_Rag", "maxPlayersPerRoom": 256})", "/maxPlayersPerRoom",
     "expected an integer from 1 to 255"},
    {"a platform running backwards", R"({"type": "MovingPlatform", "speed": -1})", "/speed",
     "expected a number from 0 to 100"},
    {"a platform's end past the arena", R"({"type": "MovingPlatform", "targetPosition": [0, 5000, 0]})",
     "/targetPosition", "expected"},
    {"a limb colour past full", R"({"type": "PlayerInputPosition", "colors": [[2, 0, 0]]})", "/colors/0",
     "expected a colour"},
    {"the shipped crates load", R"({"type": "Game_Manager", "chestItems": [8, 5, 7, 6], "selectedType": "Death"})", "",
     ""},
};

// Holds no state of its own; it only carries the row type, so rows cannot affect one another
// through it.
class MatchRanges : public ::testing::TestWithParam<FieldRangeCase> {};

// Runs once per row, including the closing one whose values are meant to load.
TEST_P(MatchRanges, RefuseValuesOutsideTheirKind) { expectFieldRange(GetParam()); }

// GoogleTest needs unique test names within a suite, so two rows must not yield the same name from
// CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, MatchRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
