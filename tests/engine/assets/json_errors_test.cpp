// Broken JSON in any file the game reads (scenes, templates, records, action maps, the build list, input
// scripts) is refused with one line naming the file; no parser error escapes as an abort.

#include <gtest/gtest.h>

#include "engine/assets/record.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "support/temp_dir.h"

namespace fftest {

// Feeds broken text to the engine's JSON readers and checks the log for the refusal. READERS and
// BROKEN are crossed by allCases() into the parameterized BrokenJson test, which writes the text
// to the reader's file, builds a world on that folder and runs the reader. The record type and
// component declared first exist so that a scene can pull in a record file. The build list has its
// own test, and the JsonLimits tests check nesting, size and file kind, partly by calling
// parseJson on text in memory.
struct Tuning {
  float speed = 1.0f;
};

}  // namespace fftest

// The specialization has to sit in a namespace that encloses eng, so fftest is closed around it,
// and it must come before the first use of the schema, which the registration of a Tuning field
// below may trigger.
template <>
struct eng::RecordSchema<fftest::Tuning> {
  static constexpr const char* NAME = "Tuning";
  static void describe(RecordFields<fftest::Tuning>& f) { f.field("speed", &fftest::Tuning::speed); }
};

namespace fftest {
namespace {

class TunedComponent : public eng::Component {
 public:
  // Named in a scene by the record's name: "tuning": "Bad" leads to data/Bad.json, the file the
  // record reader breaks.
  std::shared_ptr<Tuning> tuning;
};

// Runs during static initialization, before any test builds a world. The name must match the
// "type" in the scene that the record reader writes.
const eng::ComponentRegistration<TunedComponent> tunedRegistration("TestTuned", [](auto& type) {
  type.field("tuning", &TunedComponent::tuning);
});

/// Puts `body` where one reader finds it, runs that reader, and says whether it accepted the file.
struct Reader {
  const char* label;
  const char* file;  // inside the assets folder
  // A plain function pointer, so the lambdas in the table cannot capture; whatever they need comes
  // in as arguments.
  bool (*read)(eng::World& world, const TempDir& dir);
};

const Reader READERS[] = {
    {"scene", "scenes/Bad.json", [](eng::World& w, const TempDir&) { return w.scenes().loadSceneNow("Bad"); }},
    {"template", "templates/Bad.json",
     [](eng::World& w, const TempDir&) { return w.resources().loadTemplate("Bad") != nullptr; }},
    {"record", "data/Bad.json",
     [](eng::World& w, const TempDir& dir) {
       // This scene is well formed and lies beside the broken record, so a refusal can only come
       // from data/Bad.json.
       dir.write("scenes/Uses.json", R"({"entities": [{"name": "A", "components": [{"type": "TestTuned",
                                           "tuning": "Bad"}]}]})");
       return w.scenes().loadSceneNow("Uses");
     }},
    {"action map", "input/actions.json",
     [](eng::World& w, const TempDir& dir) { return w.input().loadActions(dir.file("input/actions.json")); }},
    {"input script", "run.json",
     [](eng::World& w, const TempDir& dir) { return w.input().loadScript(dir.file("run.json")); }},
};

struct BrokenText {
  const char* label;
  const char* text;
  const char* said;  // a piece of the message
};

// The two number cases are correct JSON grammar, but a double ends near 1.8e308, so 1e999 and
// -1e400 have no finite value. The bytes ff and fe occur nowhere in valid UTF-8. In "\x02garbage"
// the escape ends at the g, which is no hex digit.
const BrokenText BROKEN[] = {
    {"number beyond a double", R"({"entities": [], "maps": [], "speed": 1e999})", "not valid JSON"},
    {"negative number beyond a double", R"([{"t": -1e400, "type": "quit"}])", "not valid JSON"},
    {"cut short", R"({"entities": [ {"name": )", "not valid JSON"},
    {"not JSON at all", "\x01\x02garbage", "not valid JSON"},
    {"invalid UTF-8 in a string", "{\"name\": \"\xff\xfe\"}", "not valid JSON"},
    {"empty", "", "not valid JSON"},
};

struct Case {
  Reader reader;
  BrokenText broken;
};

// Five readers times six texts give 30 cases, with all the texts of one reader in a row.
std::vector<Case> allCases() {
  std::vector<Case> out;
  for (const Reader& r : READERS)
    for (const BrokenText& b : BROKEN) out.push_back({r, b});
  return out;
}

class BrokenJson : public ::testing::TestWithParam<Case> {
 protected:
  TempDir dir;
};

TEST_P(BrokenJson, IsRefusedWithOneLineNamingTheFile) {
  const Case& c = GetParam();
  std::string file = dir.write(c.reader.file, c.broken.text);
  // The broken file is on disk before the world exists, and the capture starts after it, so the
  // text holds what the read logged and not what construction did.
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::log::Capture capture;
  EXPECT_FALSE(c.reader.read(world, dir));
  const std::string& text = capture.text();
  EXPECT_NE(text.find(file + ": " + c.broken.said), std::string::npos) << text;
  // First and last occurrence coincide only if the name appears once. Two failed searches would
  // also be equal, but the check above has already required the name to be there.
  EXPECT_EQ(text.find(file), text.rfind(file)) << "the file is named once: " << text;
  EXPECT_TRUE(world.roots().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryReader, BrokenJson, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique: "action map" with "cut short" becomes
                           // action_map_cut_short.
                           std::string name = std::string(param.param.reader.label) + "_" + param.param.broken.label;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(BrokenJsonBuildList, IsRefusedAndLeavesTheListEmpty) {
  TempDir dir;
  // The first element is fine and the second is not; the list must still end up empty instead of
  // keeping "A".
  std::string file = dir.write("scenes/build.json", R"({"scenes": ["A", 1e999]})");
  // Opened before the world, unlike in BrokenJson, so that a message logged during construction is
  // caught too.
  eng::log::Capture capture;
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  EXPECT_TRUE(world.scenes().buildList().empty());
  EXPECT_TRUE(capture.contains(file + ": not valid JSON")) << capture.text();
}

TEST(JsonLimits, NestingIsReadUpToTheLimitAndRefusedOnePast) {
  for (int depth : {eng::MAX_JSON_DEPTH, eng::MAX_JSON_DEPTH + 1}) {
    SCOPED_TRACE(depth);
    // Depth 2 gives "[[]]": balanced and valid, so only the depth can be the reason for a refusal.
    std::string text =
        std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    std::string error;
    auto json = eng::Resources::parseJson(text, "deep.json", error);
    if (depth <= eng::MAX_JSON_DEPTH) {
      EXPECT_TRUE(json) << error;
    } else {
      EXPECT_FALSE(json);
      EXPECT_EQ(error,
                "deep.json: lists and objects nested more than " + std::to_string(eng::MAX_JSON_DEPTH) + " deep");
    }
  }
}

TEST(JsonLimits, BracketsInsideStringsDoNotCountAsNesting) {
  const std::string brackets(1000, '[');
  struct StringCase {
    std::string text;
    bool parses;
  };
  // In the first two texts the 1000 brackets are inside a string and the real depth is 1. In the
  // third the string closes after the backslash, so the depth is 1 + 300 = 301. That text also
  // lacks a comma, yet the nesting message is expected, so depth must be judged before syntax.
  const StringCase cases[] = {
      {"[\"" + brackets + "\"]", true},
      {"{\"a\\\"" + brackets + "\": 1}", true},  // an escaped quote does not end the string
      {"[\"\\\\\"" + std::string(300, '[') + std::string(300, ']') + "]", false},  // an escaped backslash does
  };
  for (const StringCase& c : cases) {
    // Twelve characters tell the cases apart without printing hundreds of brackets.
    SCOPED_TRACE(c.text.substr(0, 12));
    std::string error;
    EXPECT_EQ(eng::Resources::parseJson(c.text, "strings.json", error).has_value(), c.parses) << error;
    if (!c.parses) {
      EXPECT_NE(error.find("nested more than"), std::string::npos) << error;
    }
  }
}

TEST(JsonLimits, AThousandfoldNestingIsRefusedFromAFile) {
  TempDir dir;
  // A parser that recursed once per level could exhaust the stack here, so the depth has to be
  // refused before such a descent.
  std::string file = dir.write("scenes/Deep.json", std::string(100000, '[') + std::string(100000, ']'));
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("Deep"));
  EXPECT_TRUE(capture.contains(file + ": lists and objects nested more than")) << capture.text();
}

TEST(JsonLimits, SizeIsReadUpToTheLimitAndRefusedOnePast) {
  for (std::size_t size : {eng::MAX_JSON_FILE_BYTES, eng::MAX_JSON_FILE_BYTES + 1}) {
    SCOPED_TRACE(size);
    // The two brackets count towards the size, hence size - 2 spaces: 10 bytes would be 8 spaces
    // in an empty list. The text stays valid, leaving size as the only ground for refusal.
    std::string text = "[" + std::string(size - 2, ' ') + "]";
    std::string error;
    auto json = eng::Resources::parseJson(text, "big.json", error);
    EXPECT_EQ(json.has_value(), size <= eng::MAX_JSON_FILE_BYTES) << error;
    if (!json) {
      EXPECT_NE(error.find("big.json: larger than"), std::string::npos) << error;
    }
  }
}

TEST(JsonLimits, AFolderInPlaceOfAFileIsNamed) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("run.json"));
  // No assets folder is needed, because loadScript is handed the full path.
  eng::World world;
  eng::log::Capture capture;
  EXPECT_FALSE(world.input().loadScript(dir.file("run.json")));
  EXPECT_TRUE(capture.contains(dir.file("run.json") + ": not a file")) << capture.text();
}

}  // namespace
}  // namespace fftest
