// The control components' numeric fields as data gives them: ranges, dead zones and spring rates outside
// what their kind allows are refused naming the field.

#include <gtest/gtest.h>

#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

struct ControlCase {
  const char* label;
  const char* component;
  const char* field;
  const char* expected;
};
FFTEST_PRINTS_AS_LABEL(ControlCase)

const ControlCase CASES[] = {
    {"negative attack range", R"({"type": "AIController", "attackRange": -30})", "/attackRange",
     "expected a number from 0 to 1000000"},
    {"dead zone past the whole stick", R"({"type": "DesktopStickDriver", "deadZone": 1.5})", "/deadZone",
     "expected a number from 0 to 1"},
    {"negative dead zone", R"({"type": "DesktopStickDriver", "deadZone": -0.2})", "/deadZone",
     "expected a number from 0 to 1"},
    {"negative grab spring", R"({"type": "Grab", "springfrequency": -1})", "/springfrequency",
     "expected a number from 0"},
};

class ControlRanges : public ::testing::TestWithParam<ControlCase> {
 protected:
  TempDir dir;
};

TEST_P(ControlRanges, RefuseValuesOutsideTheirKind) {
  const ControlCase& c = GetParam();
  dir.write("scenes/S.json", std::string(R"({"entities": [{"name": "A", "components": [)") + c.component + "]}]}");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("S"));
  EXPECT_TRUE(capture.contains(dir.file("scenes/S.json") + ": /entities/0/components/0" + c.field + ": " + c.expected))
      << capture.text();
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
