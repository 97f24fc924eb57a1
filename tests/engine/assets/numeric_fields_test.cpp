// Numbers from data are finite and within the bounds of their kind: every number, integer and vector a
// field or an entity key reads is taken up to its bound and refused one past it, naming the field.

#include <gtest/gtest.h>

#include "engine/assets/loader.h"
#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Loads one small scene per case and checks that a number is either taken silently or refused with
// its path and the expected range. The component has a field for each kind of number, and its
// registration adds ranges and a check across two fields. A NumberCase supplies the keys of a
// single entity; the parameterized test wraps them in a scene, loads it and compares the log. The
// last test reaches the same check through a patched template instance.
class Numbers : public eng::Component {
 public:
  float plain = 0.0f;
  // 18446744073709551615 is 2^64 - 1, which cut to an int would be -1 and pass as in range, so the
  // bound has to be judged before the value is narrowed.
  int whole = 0;
  // Bounded by its width and not by the general 1000000: 4294967295 sets all 32 bits and is taken,
  // one more is refused.
  std::uint32_t mask = 0;
  eng::Vec2 point;
  // The minimum is exclusive, and that must hold for the float as stored: 1e-50 is above 0 as a
  // double but rounds to 0 as a float, so it is refused.
  float size = 1.0f;
  float share = 0.0f;
  // A fraction is refused, not cut off: 2.5 does not become 2.
  int count = 0;
  // The range applies to each element, but the message names the whole field: [0, -3] is reported
  // at /weights without an index.
  std::vector<float> weights;
  // A case that leaves out low and high keeps both at 0, which the check accepts, so the cases for
  // other fields are not disturbed by it.
  float low = 0.0f;
  float high = 0.0f;
};

// Fields without a range get the general bound of their kind. above() excludes its lower end while
// between() includes both, and atLeast(0.0) still stops at the general 1000000, as the expected
// list message shows.
const eng::ComponentRegistration<Numbers> numbersRegistration("TestNumbers", [](auto& type) {
  type.field("plain", &Numbers::plain)
      .field("whole", &Numbers::whole)
      .field("mask", &Numbers::mask)
      .field("point", &Numbers::point)
      .field("size", &Numbers::size, eng::Range::above(0.0, 10.0))
      .field("share", &Numbers::share, eng::Range::between(0.0, 1.0))
      .field("count", &Numbers::count, eng::Range::between(0, 100))
      .field("weights", &Numbers::weights, eng::Range::atLeast(0.0))
      .field("low", &Numbers::low)
      .field("high", &Numbers::high)
      .check([](const Numbers& n) {
        // An empty string means accepted, any other text is the refusal. The comparison is strict,
        // so 2 and 2 pass while 3 and 2 fail. Both branches build a std::string to give the lambda
        // one return type.
        return n.low > n.high ? std::string("low is above high; expected low at most high") : std::string();
      });
});

struct NumberCase {
  const char* label;
  const char* entity;  // the keys of an entity named "A" (a component of type TestNumbers if it has fields)
  const char* path;    // empty: loads
  // Empty means that the scene must load. The test decides by this member and not by path, because
  // "fields out of order" has an empty path and is still refused: its message names the component
  // as a whole.
  const char* expected;
};
FFTEST_PRINTS_AS_LABEL(NumberCase)

const NumberCase CASES[] = {
    // A float field without a range: finite and within MAX_DATA_MAGNITUDE.
    {"float at its bound", R"("components": [{"type": "TestNumbers", "plain": -1000000}])", "", ""},
    {"float past its bound", R"("components": [{"type": "TestNumbers", "plain": 1000000.5}])", "/plain",
     "expected a number from -1000000 to 1000000, found the number 1000000.5"},
    {"float beyond float range", R"("components": [{"type": "TestNumbers", "plain": 1e39}])", "/plain",
     "expected a number from -1000000 to 1000000"},
    // Integers: within MAX_DATA_MAGNITUDE (unsigned 32-bit masks: their 32 bits), 64-bit and unsigned
    // forms of JSON included.
    {"int at its bound", R"("components": [{"type": "TestNumbers", "whole": -1000000}])", "", ""},
    {"int past its bound", R"("components": [{"type": "TestNumbers", "whole": 1000001}])", "/whole",
     "expected an integer from -1000000 to 1000000, found the number 1000001"},
    {"int past 32 bits", R"("components": [{"type": "TestNumbers", "whole": 2147483648}])", "/whole",
     "expected an integer from -1000000 to 1000000"},
    {"int past 64 bits", R"("components": [{"type": "TestNumbers", "whole": 18446744073709551615}])", "/whole",
     "expected an integer from"},
    {"mask at its bound", R"("components": [{"type": "TestNumbers", "mask": 4294967295}])", "", ""},
    {"mask past its bound", R"("components": [{"type": "TestNumbers", "mask": 4294967296}])", "/mask",
     "expected a non-negative integer up to 4294967295"},
    {"vector past its bound", R"("components": [{"type": "TestNumbers", "point": [0, -1e7]}])", "/point",
     "expected a list of two numbers from -1000000 to 1000000"},
    // Ranges given at registration.
    {"size just above its minimum", R"("components": [{"type": "TestNumbers", "size": 1e-6}])", "", ""},
    {"size at its exclusive minimum", R"("components": [{"type": "TestNumbers", "size": 0}])", "/size",
     "expected a number above 0, up to 10, found the number 0"},
    {"size too small for a float", R"("components": [{"type": "TestNumbers", "size": 1e-50}])", "/size",
     "expected a number above 0, up to 10"},
    {"size at its maximum", R"("components": [{"type": "TestNumbers", "size": 10}])", "", ""},
    {"size past its maximum", R"("components": [{"type": "TestNumbers", "size": 10.001}])", "/size",
     "expected a number above 0, up to 10"},
    {"size beyond float range", R"("components": [{"type": "TestNumbers", "size": -1e39}])", "/size",
     "expected a number above 0, up to 10"},
    {"share at both ends",
     R"("components": [{"type": "TestNumbers", "share": 1}, {"type": "TestNumbers", "share": 0}])", "", ""},
    {"share past its maximum", R"("components": [{"type": "TestNumbers", "share": 1.0001}])", "/share",
     "expected a number from 0 to 1"},
    {"count at its bound", R"("components": [{"type": "TestNumbers", "count": 100}])", "", ""},
    {"count past its bound", R"("components": [{"type": "TestNumbers", "count": 101}])", "/count",
     "expected an integer from 0 to 100"},
    {"count with a fraction", R"("components": [{"type": "TestNumbers", "count": 2.5}])", "/count",
     "expected an integer"},
    {"list with every element in range", R"("components": [{"type": "TestNumbers", "weights": [0, 3, 1000000]}])", "",
     ""},
    {"list with one element out of range", R"("components": [{"type": "TestNumbers", "weights": [0, -3]}])", "/weights",
     "expected a list of numbers, each from 0 to 1000000"},
    // Checks of the fields together.
    {"fields in order", R"("components": [{"type": "TestNumbers", "low": 2, "high": 2}])", "", ""},
    {"fields out of order", R"("components": [{"type": "TestNumbers", "low": 3, "high": 2}])", "",
     "low is above high; expected low at most high"},
    // The entity's own keys.
    {"position at its bound", R"("position": [1000000, -1000000, 5])", "", ""},
    {"position past its bound", R"("position": [0, 1e30])", "/position",
     "expected a list of two or three numbers from"},
    {"rotation past its bound", R"("rotation": 1e20)", "/rotation", "expected a number of degrees from -1000000"},
    {"scale at its bounds", R"("scale": [0.001, -1000])", "", ""},
    {"scale too small", R"("scale": [0.0009, 1])", "/scale",
     "expected scale factors from 0.001 to 1000 (or their negatives)"},
    {"scale of nothing", R"("scale": [1, 1, 0])", "/scale", "expected scale factors"},
    {"scale too large", R"("scale": [1, 1000.5])", "/scale", "expected scale factors"},
    {"layer past 64 bits", R"("layer": 18446744073709551624)", "/layer", "expected a layer number from 0 to 31"},
};

class NumericFields : public ::testing::TestWithParam<NumberCase> {
 protected:
  TempDir dir;
};

TEST_P(NumericFields, AreTakenUpToTheirBoundAndRefusedPastIt) {
  const NumberCase& c = GetParam();
  // The case's keys follow a comma, so they may not be empty. "layer": 18446744073709551624 is
  // 2^64 + 8; reduced to 64 bits it would turn into the valid layer 8, and the case makes sure
  // that it is refused instead.
  dir.write("scenes/S.json", std::string(R"({"entities": [{"name": "A", )") + c.entity + "}]}");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::log::Capture capture;
  bool loaded = world.scenes().loadSceneNow("S");
  if (!*c.expected) {
    EXPECT_TRUE(loaded) << capture.text();
    // Accepting a value at its bound must not log anything, not even a warning.
    EXPECT_EQ(capture.text(), "");
    return;
  }
  EXPECT_FALSE(loaded);
  // Builds the prefix that the message must carry. A size of 0 gives
  // "/entities/0/components/0/size: ", a bad position gives "/entities/0/position: ", and low
  // above high gives "/entities/0/components/0: ".
  std::string at = dir.file("scenes/S.json") + ": /entities/0" +
                   (std::string(c.entity).find("components") != std::string::npos ? "/components/0" : "") + c.path +
                   ": ";
  EXPECT_NE(capture.text().find(at), std::string::npos) << capture.text();
  EXPECT_NE(capture.text().find(c.expected), std::string::npos) << capture.text();
  // The entity's other keys were fine, but one refused number keeps it out of the world.
  EXPECT_TRUE(world.roots().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NumericFields, ::testing::ValuesIn(CASES), CaseName{});

TEST(NumericFieldsInPatches, AreCheckedTogetherAfterAPatchToo) {
  TempDir dir;
  dir.write("templates/T.json", R"({"name": "T", "components": [{"type": "TestNumbers", "low": 0, "high": 1}]})");
  // The patch sets only low. With the template's high of 1 the result is 5 above 1, which shows
  // only if the check runs on the patched component and not on the patch or the template alone.
  dir.write("scenes/S.json", R"({"entities": [{"template": "T", "TestNumbers": {"low": 5}}]})");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("S"));
  EXPECT_TRUE(capture.contains("low is above high")) << capture.text();
}

}  // namespace
}  // namespace fftest
