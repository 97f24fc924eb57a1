// Variants and patched instances: a template built whole and then changed by fields, entity keys and
// added parts; refused patches and chains of bases name the file, the JSON path and what was expected.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "engine/assets/scenes.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/assets/template_variant.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// A box whose recorder points at its lid; the lid carries a hinge below it.
constexpr const char* BOX = R"({"name": "Box", "tag": "prop", "components": [
    {"type": "TestRecorder", "label": "box", "value": 1, "speed": 2.5, "target": "Lid"}],
  "children": [{"name": "Lid", "position": [0, 1], "components": [{"type": "TestRecorder", "label": "lid", "value": 3}],
                "children": [{"name": "Hinge"}]}]})";

// Gives each test its own folder and world with Props/Box in place. Tests write further templates
// or scenes into the folder and then load them by name, so files may be added until the moment
// they are asked for.
class Variants : public ::testing::Test {
 protected:
  // The world member already exists when this runs; that works because Box.json is read only when
  // a test loads it or something based on it.
  void SetUp() override {
    dir.write("templates/Props/Box.json", BOX);
  }
  // Returns null when the template is refused, so callers assert on the result before using it.
  eng::Entity* spawn(const char* path) {
    auto tpl = world.resources().loadTemplate(path);
    return tpl ? world.spawn(*tpl, {0, 0, 0}) : nullptr;
  }
  // The entity must have a Recorder, since the pointer is not checked. With several, the value is
  // that of the one get() returns.
  static int valueOf(eng::Entity* e) { return e->get<Recorder>()->value; }

  // Declared before world, whose initializer uses dir.path(); members are built in this order.
  TempDir dir;
  eng::World world{eng::WorldConfig{dir.path(), "", 1, true}};
};

TEST_F(Variants, ChangeFieldsAndEntityKeysAndAddPartsWhileTheBaseStaysAsItWas) {
  // Keys beside "base" change the root: a component type's name changes the component already
  // there, while "components" and "children" add parts. The keys of "overrides" are paths in the
  // base's names, so "Lid/Hinge" still finds the hinge although the same file renames the lid.
  // References are written in the new names, hence "target": "Cap".
  dir.write("templates/Props/HeavyBox.json", R"({"base": "Props/Box", "name": "HeavyBox", "layer": 4,
      "TestRecorder": {"value": 10},
      "children": [{"name": "Handle"}],
      "overrides": {
        "Lid": {"name": "Cap", "position": [0, 2], "TestRecorder": {"value": 30, "enabled": false}},
        "Lid/Hinge": {"active": false, "tag": "hinge",
                      "components": [{"type": "TestRecorder", "label": "added", "target": "Cap"}]}}})");
  eng::Entity* heavy = spawn("Props/HeavyBox");
  ASSERT_NE(heavy, nullptr);
  EXPECT_EQ(heavy->name(), "HeavyBox");
  // The variant sets no tag, so the base's "prop" has to come through.
  EXPECT_EQ(heavy->tag(), "prop");
  EXPECT_EQ(heavy->layer(), 4);
  auto* rec = heavy->get<Recorder>();
  EXPECT_EQ(rec->value, 10);
  EXPECT_EQ(rec->label, "box");  // fields the variant does not name keep the base's values
  EXPECT_FLOAT_EQ(rec->speed, 2.5f);

  // Looked up by the new name, below which the hinge is found as well.
  eng::Entity* cap = heavy->find("Cap");
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(rec->target.get(), cap);  // the base's own reference follows its entity through the rename
  EXPECT_EQ(valueOf(cap), 30);
  EXPECT_FALSE(cap->get<Recorder>()->enabled());
  EXPECT_FLOAT_EQ(cap->transform().localPosition().y, 2.0f);

  eng::Entity* hinge = cap->find("Hinge");
  ASSERT_NE(hinge, nullptr);
  EXPECT_FALSE(hinge->activeSelf());
  EXPECT_EQ(hinge->tag(), "hinge");
  ASSERT_NE(hinge->get<Recorder>(), nullptr);
  EXPECT_EQ(hinge->get<Recorder>()->target.get(), cap);  // the variant's references name its own entities
  EXPECT_NE(heavy->find("Handle"), nullptr);

  // Spawned after the variant on purpose: if patching had touched the shared base, this copy would
  // show 10 and 30 in place of 1 and 3, and its hinge would carry a recorder.
  eng::Entity* box = spawn("Props/Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(valueOf(box), 1);
  EXPECT_EQ(valueOf(box->find("Lid")), 3);
  EXPECT_EQ(box->find("Lid/Hinge")->get<Recorder>(), nullptr);
}

// The root's value goes 1, 10, 100 along the chain and the last one wins. Speed is 2.5 in the box
// and 7 in Heavy; Heavier does not name it, so 7 stays. In the same way the lid keeps the 30 that
// Heavy gave it.
TEST_F(Variants, AVariantOfAVariantTakesTheNearestValue) {
  dir.write("templates/Props/Heavy.json", R"({"base": "Props/Box", "TestRecorder": {"value": 10, "speed": 7},
      "overrides": {"Lid": {"TestRecorder": {"value": 30}}}})");
  dir.write("templates/Props/Heavier.json", R"({"base": "Props/Heavy", "name": "Heavier",
      "TestRecorder": {"value": 100}})");
  eng::Entity* e = spawn("Props/Heavier");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name(), "Heavier");
  EXPECT_EQ(valueOf(e), 100);
  EXPECT_FLOAT_EQ(e->get<Recorder>()->speed, 7.0f);
  EXPECT_EQ(valueOf(e->find("Lid")), 30);
}

TEST_F(Variants, AChainOfBasesMayBeAsDeepAsTheLimitAndNoDeeper) {
  // Level N has N bases: the N - 1 levels below it and the box. Level MAX_BASE_DEPTH therefore
  // sits exactly on the limit, and the one file more is one past it.
  const int past = static_cast<int>(eng::MAX_BASE_DEPTH) + 1;
  for (int level = 1; level <= past; ++level)
    dir.write("templates/Chain/Level" + std::to_string(level) + ".json",
              R"({"base": ")" + (level == 1 ? std::string("Props/Box") : "Chain/Level" + std::to_string(level - 1)) +
                  R"(", "TestRecorder": {"value": )" + std::to_string(level) + "}}");
  std::string deepest = "Chain/Level" + std::to_string(eng::MAX_BASE_DEPTH);
  eng::Entity* e = spawn(deepest.c_str());
  ASSERT_NE(e, nullptr);
  // Each level writes its own number, so this value shows that the outermost patch was applied
  // last.
  EXPECT_EQ(valueOf(e), static_cast<int>(eng::MAX_BASE_DEPTH));

  // Starts only after the allowed chain has loaded, so that the line count below covers the
  // refusal alone.
  eng::log::Capture capture;
  std::string tooDeep = "Chain/Level" + std::to_string(past);
  EXPECT_EQ(world.resources().loadTemplate(tooDeep), nullptr);
  EXPECT_TRUE(capture.contains(dir.file("templates/" + tooDeep + ".json") + ": /base: expected a chain of at most " +
                               std::to_string(eng::MAX_BASE_DEPTH) + " bases"))
      << capture.text();
  // A single line for the whole chain: the levels below must not add messages of their own.
  EXPECT_EQ(capture.lineCount(), 1u) << capture.text();
}

TEST_F(Variants, ACycleOfBasesIsRefusedBeforeAnythingIsBuilt) {
  dir.write("templates/Loop/A.json", R"({"base": "Loop/B"})");
  dir.write("templates/Loop/B.json", R"({"base": "Loop/A", "TestRecorder": {"value": 2}})");
  // The base is spelled with its extension, so it differs from "Loop/Self" as text but names the
  // same file. Comparing the written names alone would miss this cycle on the first round.
  dir.write("templates/Loop/Self.json", R"({"base": "Loop/Self.json"})");
  struct Case {
    const char* path;
    const char* chain;
  };
  for (const Case& c :
       {Case{"Loop/A", "(Loop/A -> Loop/B -> Loop/A)"}, Case{"Loop/Self", "(Loop/Self -> Loop/Self.json)"}}) {
    SCOPED_TRACE(c.path);
    // A new capture for each case, so the line count starts from zero.
    eng::log::Capture capture;
    EXPECT_EQ(world.resources().loadTemplate(c.path), nullptr);
    EXPECT_TRUE(capture.contains(dir.file(std::string("templates/") + c.path + ".json") +
                                 ": /base: the chain of bases comes back to"))
        << capture.text();
    EXPECT_TRUE(capture.contains(c.chain)) << capture.text();
    EXPECT_EQ(capture.lineCount(), 1u) << capture.text();
  }
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(Variants, ScenesPatchTheirInstancesAndReferToThemBothWays) {
  // Shelf points to "Big/Lid" before Big appears in the list, so references can be resolved only
  // once all the entities are there. The path uses the instance's new name, not "Box". The
  // "TestRecorder" key changes the recorder that came with the template, while "components" adds a
  // second one beside it.
  dir.write("scenes/Room.json", R"({"entities": [
      {"name": "Shelf", "components": [{"type": "TestRecorder", "target": "Big/Lid"}]},
      {"template": "Props/Box", "name": "Big", "TestRecorder": {"value": 5, "peer": "Shelf"},
       "components": [{"type": "TestRecorder", "label": "second"}],
       "overrides": {"Lid": {"TestRecorder": {"target": "Shelf"}}}}]})");
  ASSERT_TRUE(world.scenes().loadSceneNow("Room"));
  eng::Entity* big = world.findByName("Big");
  eng::Entity* shelf = world.findByName("Shelf");
  ASSERT_TRUE(big && shelf);
  // An entity of the scene reaches into an instance here; the peer and the lid's target below go
  // the other way.
  EXPECT_EQ(shelf->get<Recorder>()->target.get(), big->find("Lid"));
  EXPECT_EQ(valueOf(big), 5);
  EXPECT_EQ(big->get<Recorder>()->peer.get(), shelf->get<Recorder>());  // resolved in the scene, where written
  // The template's recorder and the added one: a patch by type name must not replace or swallow
  // the added component.
  EXPECT_EQ(big->getAll<Recorder>().size(), 2u);
  EXPECT_EQ(big->find("Lid")->get<Recorder>()->target.get(), shelf);
}

// A patch that must be refused, with the place and the reason that the log has to give.
struct BadPatch {
  const char* label;
  const char* entities;  // the scene's "entities" value; instance of Props/Box or Props/Twice
  // Keys are joined as written, so a slash inside an override's key is not escaped: the key
  // "Lid/Hinge/Pin" shows up as three further steps.
  const char* path;      // the JSON path the message must name
  const char* expected;  // a piece of what the message must say
};

// Most rows patch the box's root or its lid. "component twice" needs Props/Twice, since a type
// name can pick a component only if the entity has exactly one of that type. The last row uses
// "base", which a template file may have at its top but a scene entity may not.
const BadPatch BAD_PATCHES[] = {
    {"entity not in the template", R"([{"template": "Props/Box", "overrides": {"Lud": {"layer": 1}}}])",
     "/entities/0/overrides/Lud",
     "names no entity of the template (\"Lud\"): no child \"Lud\" of the root; "
     "expected one of \"Lid\""},
    {"entity deeper down", R"([{"template": "Props/Box", "overrides": {"Lid/Hinge/Pin": {"layer": 1}}}])",
     "/entities/0/overrides/Lid/Hinge/Pin", "no child \"Pin\" of \"Hinge\", which has none"},
    {"empty name in a path", R"([{"template": "Props/Box", "overrides": {"Lid//Hinge": {"layer": 1}}}])",
     "/entities/0/overrides/Lid//Hinge", "is not a path below the template's root; expected names joined by"},
    {"component the entity lacks", R"([{"template": "Props/Box", "overrides": {"Lid/Hinge": {"TestRecorder": {}}}}])",
     "/entities/0/overrides/Lid/Hinge/TestRecorder",
     "the entity has no TestRecorder; expected a component type it has "
     "(it has none)"},
    {"component twice", R"([{"template": "Props/Twice", "TestRecorder": {"value": 1}}])", "/entities/0/TestRecorder",
     "the entity has 2 TestRecorder components; expected a component type it has once"},
    {"unknown field", R"([{"template": "Props/Box", "overrides": {"Lid": {"TestRecorder": {"colour": 1}}}}])",
     "/entities/0/overrides/Lid/TestRecorder/colour",
     "unknown field \"colour\" of TestRecorder; expected one of "
     "enabled, label, value"},
    {"wrong value", R"([{"template": "Props/Box", "TestRecorder": {"value": "ten"}}])",
     "/entities/0/TestRecorder/value", "expected an integer, found the string \"ten\""},
    {"wrong entity key", R"([{"template": "Props/Box", "overrides": {"Lid": {"layer": 99}}}])",
     "/entities/0/overrides/Lid/layer", "expected a layer number from 0 to 31"},
    {"dangling reference", R"([{"template": "Props/Box", "TestRecorder": {"target": "Nowhere"}}])",
     "/entities/0/TestRecorder/target", "names no entity of this file (\"Nowhere\")"},
    {"fields not an object", R"([{"template": "Props/Box", "TestRecorder": 5}])", "/entities/0/TestRecorder",
     "expected an object of TestRecorder fields, found the number 5"},
    {"unknown key in a patch", R"([{"template": "Props/Box", "overrides": {"Lid": {"colour": 1}}}])",
     "/entities/0/overrides/Lid/colour", "unknown key \"colour\"; expected one of name, tag"},
    {"unknown key on an instance", R"([{"template": "Props/Box", "colour": 1}])", "/entities/0/colour",
     "unknown key \"colour\"; expected one of name, tag, layer, active, position, rotation, scale, components, "
     "children, overrides, template or a component type"},
    {"patch not an object", R"([{"template": "Props/Box", "overrides": {"Lid": 3}}])", "/entities/0/overrides/Lid",
     "expected an object of changes to the entity, found the number 3"},
    {"overrides not an object", R"([{"template": "Props/Box", "overrides": ["Lid"]}])", "/entities/0/overrides",
     "expected an object of entity paths below the root and their changes"},
    {"bad added component", R"([{"template": "Props/Box", "overrides": {"Lid": {"components": [{"type": "Nope"}]}}}])",
     "/entities/0/overrides/Lid/components/0/type", "unknown component \"Nope\""},
    {"bad added child", R"([{"template": "Props/Box", "overrides": {"Lid": {"children": [{"name": 4}]}}}])",
     "/entities/0/overrides/Lid/children/0/name", "expected a \"name\" string"},
    {"base outside a template", R"([{"name": "A", "base": "Props/Box"}])", "/entities/0/base", "unknown key \"base\""},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadPatch. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadPatch& bad, std::ostream* out) { *out << bad.label; }

// Holds only the folder; the test builds its world itself once all the files are written.
class RefusedPatches : public ::testing::TestWithParam<BadPatch> {
 protected:
  TempDir dir;
};

TEST_P(RefusedPatches, OneMessageNamingFilePathAndExpectationAndNothingEntersTheWorld) {
  const BadPatch& bad = GetParam();
  dir.write("templates/Props/Box.json", BOX);
  dir.write("templates/Props/Twice.json",
            R"({"name": "Twice", "components": [{"type": "TestRecorder"}, {"type": "TestRecorder"}]})");
  // The row's text is the complete list, brackets included, and is put in unchanged as the value
  // of "entities".
  dir.write("scenes/Bad.json", std::string(R"({"entities": )") + bad.entities + "}");
  dir.write("scenes/Good.json", R"({"entities": [{"name": "Survivor"}]})");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  // With one scene already loaded, the test can tell a refusal that leaves the world as it was
  // from one that empties it.
  ASSERT_TRUE(world.scenes().loadSceneNow("Good"));

  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("Bad"));
  const std::string& text = capture.text();
  EXPECT_NE(text.find(dir.file("scenes/Bad.json") + ": " + bad.path + ": "), std::string::npos) << text;
  EXPECT_NE(text.find(bad.expected), std::string::npos) << text;
  // One line break means one message: a bad patch must not also set off follow-up errors from the
  // instance or the scene.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // An assertion and not an expectation, because front() on an empty list is undefined.
  ASSERT_EQ(world.roots().size(), 1u);
  EXPECT_EQ(world.roots().front()->name(), "Survivor");
  // Survivor has no recorder, so one found here could only be left over from the refused instance.
  // Inactive entities are included so that a half-built copy cannot hide.
  EXPECT_TRUE(world.findAll<Recorder>(eng::Inactive::Include).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPatches, ::testing::ValuesIn(BAD_PATCHES),
                         [](const ::testing::TestParamInfo<BadPatch>& param) {
                           // Spaces become underscores, as in "entity_deeper_down", because
                           // GoogleTest allows no spaces in test names. The labels must still
                           // differ after that.
                           std::string name = param.param.label;
                           // The cast matters because isalnum is undefined for negative char
                           // values.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST_F(Variants, ABadPatchOrAMissingBaseIsNamedInTheVariantsOwnFile) {
  // 1.5 for an integer field. The path in the message starts at the variant's own top, without the
  // "/entities/0" that a scene would add, and the file named is the variant and not the box that
  // it patches.
  dir.write("templates/Props/Bad.json",
            R"({"base": "Props/Box", "overrides": {"Lid": {"TestRecorder": {"value": 1.5}}}})");
  // The missing file is the base, but the message belongs to the file that asked for it, at its
  // "base" key.
  dir.write("templates/Props/Orphan.json", R"({"base": "Props/Missing"})");
  eng::log::Capture capture;
  EXPECT_EQ(world.resources().loadTemplate("Props/Bad"), nullptr);
  EXPECT_TRUE(capture.contains(dir.file("templates/Props/Bad.json") +
                               ": /overrides/Lid/TestRecorder/value: expected an integer"))
      << capture.text();
  EXPECT_EQ(world.resources().loadTemplate("Props/Orphan"), nullptr);
  EXPECT_TRUE(capture.contains(dir.file("templates/Props/Orphan.json") + ": /base: expected a template that loads"))
      << capture.text();
  EXPECT_TRUE(world.roots().empty());
}

}  // namespace
}  // namespace fftest

namespace fftest {
namespace {

// What a template says of its copies' components, judged before any copy is built, is what a built copy
// carries: shipped templates with bases, overrides, nested instances and inactive parts.
TEST(TemplateCounts, EveryComponentTypeOfABuiltCopyIsCountedAsTheTemplateSays) {
  // Built without a temporary folder, as the templates below are the shipped ones and not files
  // written by the test.
  eng::World world;
  for (const char* path : {"Quellforms/PlayerController", "Quellforms/PlayerManager", "Fighters/Computer",
                           "Projectiles/Explosion", "Weapons/Grenade"}) {
    SCOPED_TRACE(path);
    auto tpl = world.resources().loadTemplate(path);
    ASSERT_NE(tpl, nullptr);
    // Counts by type name what the copy really carries, as the independent side of the comparison.
    std::map<std::string, int> built;
    eng::Entity* copy = world.spawn(*tpl, {0, 0, 0});
    ASSERT_NE(copy, nullptr);
    // Inactive entities are walked too; the template's count includes them, so leaving them out
    // would make the numbers differ.
    copy->walk(eng::Inactive::Include, [&](const eng::Entity& e) {
      for (const auto& c : e.components()) ++built[c->type()->name];
      return true;
    });
    // Without this a copy with no components would pass, since the loop below would have nothing
    // to compare.
    ASSERT_FALSE(built.empty());
    for (const auto& [type, count] : built) EXPECT_EQ(tpl->componentCount(type), count) << type;
    // A type that the template does not have counts as zero and is not an error.
    EXPECT_EQ(tpl->componentCount("NoSuchComponent"), 0);
    // The copy is destroyed and a frame is run before the next template takes its turn in the same
    // world.
    world.destroy(*copy);
    world.frame(0.01f);
  }
}

}  // namespace
}  // namespace fftest
