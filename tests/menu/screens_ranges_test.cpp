// The loading screen's, the sound panel's and the music's fields as data gives them: values outside
// what they allow are refused naming the field.

#include <gtest/gtest.h>

#include "support/field_ranges.h"

namespace fftest {
namespace {

// The last two strings are the refused field's path and the message; rows with both empty hold
// values that must load. The limits themselves are allowed: volume 1 loads while 1.5 and -0.1 are
// refused, and the steps 0 and 101 lie one outside 1 to 100.
const FieldRangeCase CASES[] = {
    {"a spinner that never turns", R"({"type": "LoadingUI", "spinPeriod": 0})", "/spinPeriod",
     "expected a number from 0.1 to 60"},
    {"a volume step of nothing", R"({"type": "SettingsPanel", "volumeStep": 0})", "/volumeStep",
     "expected an integer from 1 to 100"},
    {"a volume step past the whole range", R"({"type": "SettingsPanel", "volumeStep": 101})", "/volumeStep",
     "expected an integer from 1 to 100"},
    {"music louder than full", R"({"type": "MusicPlayer", "volume": 1.5})", "/volume", "expected a number from 0 to 1"},
    {"a sound below silence", R"({"type": "AudioSource", "volume": -0.1})", "/volume", "expected a number from 0 to 1"},
    {"a sound group that does not exist", R"({"type": "AudioSource", "group": "Voice"})", "/group", "expected one of"},
    {"the shipped values load", R"({"type": "MusicPlayer", "volume": 0.8})", "", ""},
    {"a music source", R"({"type": "AudioSource", "group": "Music", "volume": 1})", "", ""},
};

class ScreensRanges : public ::testing::TestWithParam<FieldRangeCase> {};

TEST_P(ScreensRanges, RefuseValuesOutsideTheirKind) { expectFieldRange(GetParam()); }

// Each row becomes a test of its own, so one failing row does not hide the rest. googletest needs
// the names made by CaseName to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, ScreensRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
