// Refused data: each bad file gets one message with the file, the JSON path and what was expected,
// and nothing of it enters the world.

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "support/recorder.h"
#include "support/temp_dir.h"
#include "support/case_name.h"

namespace fftest {
namespace {

// Turns each row of a table into a scene file that the loader must refuse while an earlier, good
// scene stays in place. The parameterised test loads the good scene first, wraps the row's text in
// an "entities" object, and then compares the captured log with the path and wording the row
// gives. A separate test handles what a row cannot express: text that is not JSON at all, and a
// template file with a bad field.
struct BadFile {
  const char* label;
  const char* entities;  // the scene's "entities" value
  const char* path;      // the JSON path the message must name
  const char* expected;  // a piece of what the message must say
};
FFTEST_PRINTS_AS_LABEL(BadFile)

const BadFile BAD_FILES[] = {
    {"unknown component", R"([{"name": "A", "components": [{"type": "Nope"}]}])", "/entities/0/components/0/type",
     "unknown component \"Nope\""},
    {"unknown field", R"([{"name": "A", "components": [{"type": "TestRecorder", "colour": 1}]}])",
     "/entities/0/components/0/colour", "unknown field \"colour\" of TestRecorder"},
    {"wrong type", R"([{"name": "A", "components": [{"type": "TestRecorder", "value": "three"}]}])",
     "/entities/0/components/0/value", "expected an integer, found the string \"three\""},
    {"float for int", R"([{"name": "A", "components": [{"type": "TestRecorder", "value": 1.5}]}])",
     "/entities/0/components/0/value", "expected an integer"},
    {"dangling reference", R"([{"name": "A", "components": [{"type": "TestRecorder", "target": "A/Missing"}]}])",
     "/entities/0/components/0/target", "names no entity of this file (\"A/Missing\")"},
    {"reference without the component",
     R"([{"name": "A", "components": [{"type": "TestRecorder", "peer": "B"}]}, {"name": "B"}])",
     "/entities/0/components/0/peer", "\"B\" is not an entity with the referenced component"},
    {"deep child error",
     R"([{"name": "A", "children": [{"name": "B", "children": [{"name": "C", "position": [1]}]}]}])",
     "/entities/0/children/0/children/0/position", "expected a list of two or three numbers"},
    {"unknown entity key", R"([{"name": "A", "colour": "red"}])", "/entities/0/colour", "unknown key \"colour\""},
    {"missing name", R"([{"components": []}])", "/entities/0", "expected a \"name\" string"},
    {"layer out of range", R"([{"name": "A", "layer": 40}])", "/entities/0/layer", "expected a layer number"},
    {"missing type", R"([{"name": "A", "components": [{"value": 1}]}])", "/entities/0/components/0",
     "expected a component \"type\" string"},
    {"missing template", R"([{"template": "Nowhere"}])", "/entities/0/template", "expected a template that loads"},
    {"entities not a list", R"({"name": "A"})", "/entities", "expected a list of entities"},
};

class RefusedData : public ::testing::TestWithParam<BadFile> {
 protected:
  TempDir dir;
};

// GoogleTest builds a new fixture for every row, so each case has its own folder and world and no
// refusal can influence the next.
TEST_P(RefusedData, OneMessageNamingFilePathAndExpectation) {
  const BadFile& bad = GetParam();
  // The row's text goes in unquoted and may be any JSON value. The last row uses this to put an
  // object where the list belongs: {"entities": {"name": "A"}}.
  dir.write("scenes/Bad.json", std::string(R"({"entities": )") + bad.entities + "}");
  dir.write("scenes/Good.json", R"({"entities": [{"name": "Survivor"}]})");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  // Loaded before the capture starts, so the line count below covers the bad scene alone. Without
  // this scene in place the survivor checks would mean nothing, hence the ASSERT.
  ASSERT_TRUE(world.scenes().loadSceneNow("Good"));

  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("Bad"));
  const std::string& text = capture.text();
  // The colon after the path pins its end: a message at /entities/0/components/0 does not satisfy
  // a row that expects /entities/0.
  EXPECT_NE(text.find(dir.file("scenes/Bad.json") + ": " + bad.path + ":"), std::string::npos) << text;
  EXPECT_NE(text.find(bad.expected), std::string::npos) << text;
  // One newline stands for one message. A missing template is allowed a second line besides the
  // one at the scene's own key. The std::string makes this a comparison of text, not of pointers.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), bad.label == std::string("missing template") ? 2 : 1) << text;

  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots().front()->name(), "Survivor");
  // Inactive entities are searched too, so a recorder left behind on one would also be found.
  EXPECT_TRUE(world.findAll<Recorder>(eng::Inactive::Include).empty());
  world.frame(0.02f);  // nothing half-built runs
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedData, ::testing::ValuesIn(BAD_FILES), fftest::CaseName{});

TEST(RefusedDataFiles, BrokenJsonAndBadTemplatesNameTheirFile) {
  TempDir dir;
  // The text breaks off after the colon of "name", so there is no parsed document to give a JSON
  // path into; the message gives the line instead.
  dir.write("scenes/Broken.json", "{\"entities\": [ {\"name\": }");
  dir.write("templates/Bad.json", R"({"name": "T", "components": [{"type": "TestRecorder", "speed": true}]})");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("Broken"));
  EXPECT_TRUE(capture.contains("Broken.json: not valid JSON")) << capture.text();
  EXPECT_TRUE(capture.contains("line 1")) << capture.text();
  // The path checked next starts at /components because a template file's top object is the entity
  // itself, with no "entities" list around it.
  EXPECT_EQ(world.resources().loadTemplate("Bad"), nullptr);
  EXPECT_TRUE(capture.contains("Bad.json: /components/0/speed: expected a number, found true")) << capture.text();
  EXPECT_TRUE(world.roots().empty());
}

}  // namespace
}  // namespace fftest
