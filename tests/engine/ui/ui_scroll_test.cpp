// Scroll views: dragged content gives normalised positions within limits, springs back when elastic,
// drives an on-screen stick through data bindings, and follows one pointer per view.

#include <gtest/gtest.h>

#include "engine/assets/scenes.h"
#include "engine/ui/pointer_bindings.h"
#include "engine/ui/scroll_view.h"
#include "support/temp_dir.h"
#include "ui_test_world.h"

namespace fftest {
namespace {

// Drives scroll views with scripted pointer events and checks the positions they report. Events
// are fed first and take effect when a frame runs, so a test feeds its moves, runs a frame and
// then looks at the content, the drag pointer or the recorded values. The first three tests listen
// in code through makeView; the last loads a scene from JSON in which TestStick hears the view
// through named operations. Positions are compared as two-decimal strings, which hides float noise
// and lets a whole sequence of reports be checked at once.
std::string fmt(eng::Vec2 v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f,%.2f", static_cast<double>(v.x), static_cast<double>(v.y));
  return buf;
}

/// A scroll view of `viewSize` at `at` (canvas centre offset) over content of `contentSize`.
eng::ScrollView& makeView(UiWorld& w, const std::string& name, eng::Vec2 at, eng::Vec2 viewSize, eng::Vec2 contentSize,
                          std::vector<std::string>& values) {
  eng::Entity& view = w.panel(name, nullptr, {0.5f, 0.5f}, at, viewSize);
  // The content is a child with its own image, so a press can land on it and the drag then bubbles
  // up to the entity holding the ScrollView.
  eng::Entity& content = w.panel(name + "Content", &view, {0.5f, 0.5f}, {}, contentSize);
  auto& s = view.add<eng::ScrollView>();
  s.content.reset(content.get<eng::UiRect>());
  // The listener keeps a reference to `values`, so the vector has to stay alive for as long as
  // frames run.
  s.addChangeListener([&values](eng::Vec2 v) { values.push_back(fmt(v)); });
  return s;
}

// The knob has 200 - 100 = 100 pixels of slack on each axis, so its offset runs from -50 to 50 and
// the position is (50 - offset) / 100: 25 to the right reads 0.25, the right edge 0.00.
TEST(ScrollViews, AKnobInsideItsRingReportsWhereItSitsClamped) {
  UiWorld w;
  std::vector<std::string> values;
  eng::ScrollView& stick = makeView(w, "Ring", {0, 0}, {200, 200}, {100, 100}, values);
  stick.movement = eng::ScrollMovement::Clamped;
  w.frame();
  EXPECT_EQ(fmt(stick.scrollPosition()), "0.50,0.50");

  w.down(1, {640, 360});
  w.frame();
  w.move(1, {650, 360});  // the drag begins here
  w.frame();
  // The offset counts from where the drag began, not from the press: 675 - 650 = 25.
  w.move(1, {675, 360});
  w.frame();
  EXPECT_FLOAT_EQ(stick.content->anchoredPosition.x, 25.0f);
  EXPECT_TRUE(stick.isDragging());
  w.move(1, {800, 360});  // held at the ring's edge
  w.frame();
  // Back at the drag's starting x, the knob reads 0.50 again although it was clamped before,
  // because the offset comes from the whole distance dragged. The 160 pixels up clamp to 50 and
  // read 0.00.
  w.move(1, {650, 200});  // straight up, far
  w.frame();
  w.up(1, {650, 200});
  w.frame();
  EXPECT_FALSE(stick.isDragging());
  stick.content->anchoredPosition = {};  // code recentres the knob: reported in the late update
  w.frame();
  // Neither the centred start nor the frame that began the drag appears here: a report needs a
  // changed position.
  EXPECT_EQ(values, (std::vector<std::string>{"0.25,0.50", "0.00,0.50", "0.50,0.00", "0.50,0.50"}));
}

TEST(ScrollViews, ElasticContentStretchesPastItsLimitsAndSpringsBack) {
  UiWorld w;
  std::vector<std::string> values;
  // The content is 200 pixels wider than the view, so its offset runs from -100 to 100 and the
  // position is (100 - offset) / 200: at -50 it reads 0.75.
  eng::ScrollView& page = makeView(w, "Page", {0, 0}, {200, 200}, {400, 200}, values);
  page.vertical = false;
  w.frame();
  w.down(0, {640, 360});
  w.frame();
  w.move(0, {630, 360});
  w.frame();
  w.move(0, {580, 340});  // 50 left (and 20 down, ignored)
  w.frame();
  EXPECT_EQ(fmt(page.scrollPosition()), "0.75,0.50");
  EXPECT_FLOAT_EQ(page.content->anchoredPosition.y, 0.0f);
  w.move(0, {480, 360});  // 150 left: 50 past the limit
  w.frame();
  float stretched = page.content->anchoredPosition.x;
  EXPECT_LT(stretched, -100.0f);
  EXPECT_GT(stretched, -150.0f);  // the content lags the pointer past its limit
  EXPECT_EQ(fmt(page.scrollPosition()), "1.00,0.50");
  w.up(0, {480, 360});
  // These 60 frames make 1.2 s. The reading stays clamped at 1.00 while the content springs back,
  // so the list below gains no third entry.
  for (int i = 0; i < 60; ++i) w.frame();
  EXPECT_NEAR(page.content->anchoredPosition.x, -100.0f, 1e-3f);
  EXPECT_EQ(values, (std::vector<std::string>{"0.75,0.50", "1.00,0.50"}));
}

TEST(ScrollViews, TwoPointersDragTwoViewsAtTheSameTime) {
  UiWorld w;
  std::vector<std::string> left, right;
  // Canvas offsets count upwards and screen positions downwards, so an offset of -200 lands at 360
  // + 200 = 560.
  eng::ScrollView& move = makeView(w, "Move", {-400, -200}, {200, 200}, {100, 100}, left);      // centre (240, 560)
  eng::ScrollView& attack = makeView(w, "Attack", {400, -200}, {200, 200}, {100, 100}, right);  // centre (1040, 560)
  move.movement = attack.movement = eng::ScrollMovement::Clamped;
  w.frame();
  w.down(1, {240, 560});
  w.down(2, {1040, 560});
  w.frame();
  w.move(1, {250, 560});
  w.move(2, {1040, 550});
  w.frame();
  // Counted from the drag starts at 250 and 550, the steps reach 25 and then 50 pixels, which read
  // 0.25 and 0.00 on the axis dragged.
  for (int step = 1; step <= 2; ++step) {
    w.move(1, {250.0f + 25.0f * step, 560});
    w.move(2, {1040, 550.0f - 25.0f * step});
    w.frame();
  }
  EXPECT_EQ(move.dragPointer(), 1);
  EXPECT_EQ(attack.dragPointer(), 2);
  EXPECT_EQ(left, (std::vector<std::string>{"0.25,0.50", "0.00,0.50"}));
  EXPECT_EQ(right, (std::vector<std::string>{"0.50,0.25", "0.50,0.00"}));

  // A second finger on a view that is already being dragged does not take it over.
  w.down(3, {1040, 560});
  w.frame();
  w.move(3, {1000, 600});
  w.frame();
  EXPECT_EQ(attack.dragPointer(), 2);
  EXPECT_EQ(right.size(), 2u);
}

/// A minimal on-screen stick in the style the game builds: it hears the scroll view through bindings.
class TestStick : public eng::Component {
 public:
  eng::Ref<eng::UiRect> knob;
  bool touching = false;
  eng::Vec2 movement;
  std::vector<std::string> log;

  void beginDrag() {
    touching = true;
    log.push_back("begin");
  }
  void endDrag() {
    touching = false;
    // `touching` is already false here, so the report that follows from recentring the knob is
    // dropped by onValueChanged and logs no move.
    if (knob) knob->anchoredPosition = {};
    movement = {};
    log.push_back("end");
  }
  void onValueChanged(eng::Vec2 value) {
    if (!touching) return;
    // Maps 0..1 to a direction of -1..1 with the sign flipped, since a knob at the right or top
    // edge reads 0: 0.00 gives 1, 0.50 gives 0 and 1.00 gives -1.
    movement = {1 - 2 * value.x, 1 - 2 * value.y};
    log.push_back("move " + fmt(movement));
  }
  void enter() { log.push_back("enter"); }
  void exit() { log.push_back("exit"); }
};

// Runs at static initialisation, before a test loads its scene. The scene's JSON finds the type,
// its field and its operations by these strings, so both must change together.
const eng::ComponentRegistration<TestStick> testStickRegistration("TestStick", [](auto& type) {
  type.field("knob", &TestStick::knob)
      .op("BeginDrag", &TestStick::beginDrag)
      .op("EndDrag", &TestStick::endDrag)
      .op("OnValueChanged", &TestStick::onValueChanged)
      .op("OnPointerEnter", &TestStick::enter)
      .op("OnPointerExit", &TestStick::exit);
});

TEST(ScrollViews, ADataBoundStickGetsItsDragAndValueCalls) {
  // Builds one binding: call("EndDrag") gives {"target": "UI/Stick", "component": "TestStick",
  // "operation": "EndDrag"}.
  auto call = [](const char* op) {
    return std::string(R"({"target": "UI/Stick", "component": "TestStick", "operation": ")") + op + "\"}";
  };
  TempDir dir;
  dir.write("scenes/Match.json", std::string(R"({"entities": [{"name": "UI",
    "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
    {"name": "Stick", "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [200, 200], "sizeOffset": [200, 200]},
      {"type": "Image"},
      {"type": "ScrollView", "content": "UI/Stick/Knob", "movement": "Clamped", "onValueChanged": [)") +
                                     call("OnValueChanged") + R"(]},
      {"type": "PointerBindings", "onBeginDrag": [)" +
                                     call("BeginDrag") + R"(], "onEndDrag": [)" + call("EndDrag") +
                                     R"(], "onPointerEnter": [)" + call("OnPointerEnter") + R"(], "onPointerExit": [)" +
                                     call("OnPointerExit") + R"(]},
      {"type": "TestStick", "knob": "UI/Stick/Knob"}],
     "children": [{"name": "Knob", "components": [{"type": "UiRect", "sizeOffset": [100, 100]}, {"type": "Image"}]}]}
    ]}]})");
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  ASSERT_TRUE(world.scenes().loadSceneNow("Match"));
  // Set before the first frame because the stick hangs from the bottom-left corner: its screen y
  // is 720 - 200 = 520.
  world.ui().setScreenSize(1280, 720);
  auto* stick = world.findFirst<TestStick>();
  ASSERT_NE(stick, nullptr);
  world.frame(0.02f);
  // The stick's centre is at (200, 520) on the screen.
  auto touch = [&](eng::InputEvent::Kind kind, eng::Vec2 at) {
    // One event and one frame per call, so that the stick hears the result of a touch before the
    // next one is fed.
    eng::InputEvent e;
    e.kind = kind;
    e.pointerId = 1;
    e.position = at;
    world.input().feed(e);
    world.frame(0.02f);
  };
  touch(eng::InputEvent::Kind::PointerDown, {200, 520});
  touch(eng::InputEvent::Kind::PointerMove, {210, 520});
  touch(eng::InputEvent::Kind::PointerMove, {290, 520});  // fully right, still on the stick
  // 80 pixels right of the drag's start clamp to 50, which reads 0.00 and becomes 1 - 2 * 0 = 1.
  EXPECT_EQ(stick->movement, (eng::Vec2{1, 0}));
  touch(eng::InputEvent::Kind::PointerMove, {210, 610});  // fully down
  touch(eng::InputEvent::Kind::PointerUp, {210, 610});
  // Leaves the view a frame to notice the recentred knob; the expected log shows that no move came
  // of it.
  world.frame(0.02f);
  EXPECT_EQ(stick->movement, (eng::Vec2{}));
  std::vector<std::string> expected = {"enter", "begin", "move 1.00,0.00", "move 0.00,-1.00", "end", "exit"};
  EXPECT_EQ(stick->log, expected);
  EXPECT_EQ(fmt(world.findFirst<eng::ScrollView>()->scrollPosition()), "0.50,0.50");
}

// Data-bound pointer calls follow one finger at a time: a second finger on a held stick is not heard,
// whichever lists the stick binds (its drag and hover alone, or only its end), and the first finger's
// end is heard whatever the second did meanwhile.
TEST(ScrollViews, ASecondFingerOnAHeldStickIsNotHeard) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> bindings;  // list -> operation
    std::vector<std::string> held;                              // heard while the first finger holds
    std::vector<std::string> expected;                          // and once it lifted
  };
  const Case cases[] = {
      {"drags and hover",
       {{"onBeginDrag", "BeginDrag"},
        {"onEndDrag", "EndDrag"},
        {"onPointerEnter", "OnPointerEnter"},
        {"onPointerExit", "OnPointerExit"}},
       {"enter", "begin"},
       {"enter", "begin", "end", "exit"}},
      {"the end and the exit alone",
       {{"onEndDrag", "EndDrag"}, {"onPointerExit", "OnPointerExit"}},
       {},
       {"end", "exit"}},
      {"presses", {{"onPointerDown", "BeginDrag"}, {"onPointerUp", "EndDrag"}}, {"begin"}, {"begin", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string lists;
    for (const auto& [list, op] : c.bindings)
      lists += std::string(lists.empty() ? "" : ", ") + "\"" + list + R"(": [{"target": "UI/Stick", "component": )" +
               R"("TestStick", "operation": ")" + op + "\"}]";
    TempDir dir;
    dir.write("scenes/Match.json", std::string(R"({"entities": [{"name": "UI",
      "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
      {"name": "Stick", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [200, 200], "sizeOffset": [200, 200]},
        {"type": "Image"}, {"type": "PointerBindings", )") +
                                       lists + R"(}, {"type": "TestStick"}]}]}]})");
    eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
    ASSERT_TRUE(world.scenes().loadSceneNow("Match"));
    world.ui().setScreenSize(1280, 720);
    auto* stick = world.findFirst<TestStick>();
    ASSERT_NE(stick, nullptr);
    auto touch = [&](int finger, eng::InputEvent::Kind kind, eng::Vec2 at) {
      eng::InputEvent e;
      e.kind = kind;
      e.pointerId = finger;
      e.position = at;
      world.input().feed(e);
      world.frame(0.02f);
    };
    using Kind = eng::InputEvent::Kind;
    touch(1, Kind::PointerDown, {200, 520});  // the stick's centre
    touch(1, Kind::PointerMove, {240, 520});
    touch(2, Kind::PointerDown, {180, 500});
    touch(2, Kind::PointerMove, {120, 500});
    touch(2, Kind::PointerUp, {120, 500});
    EXPECT_EQ(stick->log, c.held) << "the second finger's press, drag and lifting are not heard";
    touch(1, Kind::PointerUp, {240, 520});
    EXPECT_EQ(stick->log, c.expected);
  }
}

}  // namespace
}  // namespace fftest
