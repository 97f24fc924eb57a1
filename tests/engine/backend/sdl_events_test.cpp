// SDL events become engine input events: touches get pointer ids from 1 in pixels, the mouse is
// pointer 0, touch-made mouse events are dropped, key repeats are ignored, wheel steps count up. An
// added controller is opened and its motors answer rumble; one without motors answers no, and nothing
// happens.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

#include "engine/backend/sdl/sdl_events.h"

namespace fftest {
namespace {

using eng::InputEvent;
using Kind = InputEvent::Kind;

// SDL gives finger positions as fractions of the window, so x and y run from 0 to 1. The touch
// device is the same each time, which leaves the finger id alone to tell fingers apart.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class EventTranslation : public ::testing::Test {
 protected:
  // The events go in order through the fixture's one translator, so a finger put down earlier in
  // the list is still known later on. Dropped events add nothing to the result, so its size shows
  // how many got through. The ratio of 2 scales the mouse, the 800 x 600 drawing scales fingers.
  std::vector<InputEvent> run(std::initializer_list<SDL_Event> events) {
    std::vector<InputEvent> out;
    for (const SDL_Event& e : events) translator.translate(e, {2.0f, 2.0f}, {800.0f, 600.0f}, out);
    return out;
  }
  eng::SdlEventTranslator translator;
};

TEST_F(EventTranslation, FingersArePointersFromOneInPixels) {
  // Finger 77 takes pointer 1 and 91 takes 2. Lifting 77 frees 1 for finger 12 while 91 still
  // holds 2, and finger 5 never went down.
  auto out = run({finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 91, 0.1f, 0.1f),
                  finger(SDL_FINGERMOTION, 77, 0.75f, 0.5f), finger(SDL_FINGERUP, 77, 0.75f, 0.5f),
                  finger(SDL_FINGERDOWN, 12, 0.0f, 1.0f), finger(SDL_FINGERMOTION, 5, 0.2f, 0.2f)});
  ASSERT_EQ(out.size(), 5u) << "motion of an unknown finger is dropped";
  struct Want {
    Kind kind;
    int pointer;
    eng::Vec2 at;
  };
  // Fractions times the drawing size: 0.5 of 800 is 400 and 0.25 of 600 is 150.
  const Want want[] = {{Kind::PointerDown, 1, {400, 150}},
                       {Kind::PointerDown, 2, {80, 60}},
                       {Kind::PointerMove, 1, {600, 300}},
                       {Kind::PointerUp, 1, {600, 300}},
                       {Kind::PointerDown, 1, {0, 600}}};  // the freed id is reused
  for (std::size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(out[i].kind, want[i].kind) << i;
    EXPECT_EQ(out[i].pointerId, want[i].pointer) << i;
    EXPECT_EQ(out[i].position, want[i].at) << i;
  }
}

// A phone's browser at a pixel ratio of 3, either way up: the window is 844 x 390 points (or 390 x 844),
// the drawing 2532 x 1170 pixels. A finger and the mouse at the same window point land on the same
// pixel, where the UI is drawn and hit-tested.
TEST(EventTranslationHighDpi, FingersAndTheMouseMeetOnTheDrawingsPixels) {
  struct Case {
    const char* name;
    eng::Vec2 points, pixels;
  };
  for (const Case& c : {Case{"landscape", {844, 390}, {2532, 1170}}, Case{"upright", {390, 844}, {1170, 2532}}}) {
    SCOPED_TRACE(c.name);
    eng::SdlEventTranslator translator;
    const eng::Vec2 ratio{c.pixels.x / c.points.x, c.pixels.y / c.points.y};
    const eng::Vec2 at{c.points.x * 0.8f, c.points.y * 0.75f};  // in points, where a stick sits
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.button = SDL_BUTTON_LEFT;
    // SDL mouse positions are whole points, so the fraction is cut: in landscape 675.2 becomes
    // 675.
    mouse.button.x = static_cast<Sint32>(at.x);
    mouse.button.y = static_cast<Sint32>(at.y);
    std::vector<InputEvent> out;
    translator.translate(mouse, ratio, c.pixels, out);
    // The finger is derived from the cut mouse position, not from the exact one, or the two would
    // start up to a point apart. In landscape 675 / 844 of 2532 pixels is 2025, the same as 675
    // times the ratio of 3.
    translator.translate(finger(SDL_FINGERDOWN, 3, static_cast<float>(mouse.button.x) / c.points.x,
                                static_cast<float>(mouse.button.y) / c.points.y),
                         ratio, c.pixels, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].position.x, out[1].position.x, 0.01f);
    EXPECT_NEAR(out[0].position.y, out[1].position.y, 0.01f);
    // Agreement alone would also hold if both were left unscaled, so the finger is checked against
    // the ratio too.
    EXPECT_NEAR(out[1].position.x, static_cast<float>(mouse.button.x) * 3.0f, 0.01f);
    EXPECT_NEAR(out[1].position.y, static_cast<float>(mouse.button.y) * 3.0f, 0.01f);
  }
}

TEST_F(EventTranslation, MouseKeysAndQuit) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 10;
  move.motion.y = 20;
  SDL_Event fromTouch = move;
  // SDL marks the mouse events it makes up from touches with this id. Letting them through would
  // report one touch twice, as a finger and as the mouse.
  fromTouch.motion.which = SDL_TOUCH_MOUSEID;
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_RIGHT;
  down.button.x = 3;
  down.button.y = 4;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_SPACE;
  SDL_Event repeat = key;
  repeat.key.repeat = 1;
  SDL_Event quit{};
  quit.type = SDL_QUIT;

  auto out = run({move, fromTouch, down, key, repeat, quit});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind, Kind::PointerMove);
  EXPECT_EQ(out[0].pointerId, 0);
  EXPECT_EQ(out[0].position, (eng::Vec2{20, 40})) << "window points scaled to pixels";
  EXPECT_EQ(out[1].kind, Kind::PointerDown);
  // SDL numbers the right button 3, the engine 2.
  EXPECT_EQ(out[1].button, 2);
  EXPECT_EQ(out[2].kind, Kind::KeyDown);
  EXPECT_EQ(out[2].key, ' ');
  EXPECT_EQ(out[3].kind, Kind::Quit);
}

TEST_F(EventTranslation, WheelStepsArePositiveUpWhicheverWayTheDeviceIsFlipped) {
  auto wheel = [](Sint32 y, Uint32 direction, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = direction;
    e.wheel.which = which;
    return e;
  };
  // A flipped device reports its steps with the sign reversed, so 1 flipped comes out as -1.
  auto out = run({wheel(2, SDL_MOUSEWHEEL_NORMAL), wheel(1, SDL_MOUSEWHEEL_FLIPPED), wheel(0, SDL_MOUSEWHEEL_NORMAL),
                  wheel(-1, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID)});
  ASSERT_EQ(out.size(), 2u) << "sideways-only and touch-made wheel events are dropped";
  EXPECT_EQ(out[0].kind, Kind::MouseWheel);
  EXPECT_FLOAT_EQ(out[0].value, 2.0f);
  EXPECT_EQ(out[1].kind, Kind::MouseWheel);
  EXPECT_FLOAT_EQ(out[1].value, -1.0f);
}

/// What a virtual controller's motors were last asked for.
struct Motors {
  int calls = 0;
  Uint16 low = 0;
  Uint16 high = 0;
};

// SDL calls this with the userdata of the virtual pad's description. Returning 0 reports success.
int recordRumble(void* userdata, Uint16 low, Uint16 high) {
  auto* motors = static_cast<Motors*>(userdata);
  ++motors->calls;
  motors->low = low;
  motors->high = high;
  return 0;
}

TEST(ControllerRumble, DrivesTheMotorsOfAControllerThatHasThemAndNothingElse) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  struct Case {
    const char* name;
    bool motors;
  };
  for (const Case& c : {Case{"with motors", true}, Case{"without motors", false}}) {
    SCOPED_TRACE(c.name);
    // Declared outside the inner block because SDL keeps its address while the pad is attached.
    Motors motors;
    int index = -1;
    {
      eng::SdlEventTranslator translator;
      SDL_VirtualJoystickDesc desc{};
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "test pad";
      desc.userdata = &motors;
      // With no callback set, SDL treats the pad as one that cannot rumble.
      if (c.motors) desc.Rumble = recordRumble;
      index = SDL_JoystickAttachVirtualEx(&desc);
      ASSERT_GE(index, 0) << SDL_GetError();
      std::vector<InputEvent> out;
      // Attaching the pad queued an added event, which this call reads from SDL. Its device id is
      // what rumble is then asked with.
      translator.pollAll({1.0f, 1.0f}, {800.0f, 600.0f}, out);
      auto added =
          std::find_if(out.begin(), out.end(), [](const InputEvent& e) { return e.kind == Kind::GamepadAdded; });
      ASSERT_NE(added, out.end());
      EXPECT_EQ(translator.rumble(added->device, 1.0f, 0.5f, 0.2f), c.motors);
      EXPECT_EQ(motors.calls, c.motors ? 1 : 0);
      if (c.motors) {
        EXPECT_EQ(motors.low, 65535);
        // Half of 65535 is 32767.5, cut to a whole number.
        EXPECT_EQ(motors.high, 32767);
      }
      EXPECT_FALSE(translator.rumble(added->device + 1000, 1.0f, 1.0f, 0.2f)) << "no such controller";
    }
    // The translator is gone by now, so the pad is detached after its user. Pumping first brings
    // the removal into the queue, and the flush then empties it, so the next case's poll starts
    // without this pad's events.
    SDL_JoystickDetachVirtual(index);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace fftest
