// The menu components' fields as data gives them: tap counts, slot lists, bar progress and spacing
// outside what their kind allows are refused naming the field. (A crate panel's "type" shares its name
// with the component's own key, so data sets it in a patch, as the crate templates do.)

#include <gtest/gtest.h>

#include "support/field_ranges.h"

namespace fftest {
namespace {

const FieldRangeCase CASES[] = {
    {"a gesture of no taps", R"({"type": "StartUI", "freeCoinTaps": 0})", "/freeCoinTaps",
     "expected an integer from 1 to 1000"},
    {"a gesture of endless taps", R"({"type": "StartUI", "freeCoinTaps": 1001})", "/freeCoinTaps",
     "expected an integer from 1 to 1000"},
    {"a loading bar past full", R"({"type": "StartUI", "loadingTime": 1.5})", "/loadingTime",
     "expected a number from 0 to 1"},
    {"online progress below empty", R"({"type": "UICratePanel", "time": -0.1})", "/time",
     "expected a number from 0 to 1"},
    {"a ninth slot",
     R"({"type": "UICratePanel", "ChestItems": [null, null, null, null, null, null, null, null, null]})", "",
     "ChestItems has 9 slots; expected at most 8"},
    {"a row spacing past a few screens", R"({"type": "SlotRow", "spacing": 20000})", "/spacing",
     "expected a number from 0 to 10000"},
    {"the shipped values load", R"({"type": "StartUI", "freeCoinTaps": 7})", "", ""},
};

class MenuRanges : public ::testing::TestWithParam<FieldRangeCase> {};

TEST_P(MenuRanges, RefuseValuesOutsideTheirKind) { expectFieldRange(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, MenuRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
