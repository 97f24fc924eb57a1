// Fuzz target: bytes read as an input script (--input) through the reader the game uses, and its events
// fed to a world with the shipped action map, which then runs a few frames.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"

namespace {

/// Frames run after the events: edges, actions and the next frame's state all see them.
constexpr int FRAMES = 2;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  eng::log::Capture capture;
  std::string error;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto json = eng::Resources::parseJson(text, "fuzz.json", error);
  if (!json) return 0;
  auto script = eng::ScriptedInput::parse(*json, "fuzz.json", error);
  if (!script) return 0;
  eng::World world;
  world.input().loadActions(std::string(FLOPFIGHT_SOURCE_DIR) + "/assets/input/actions.json");
  // Every event at once, whatever its time: a script may wait days for its last one.
  for (const eng::ScriptedEvent& e : script->events()) world.input().feed(e.event);
  for (int i = 0; i < FRAMES; ++i) world.frame(1.0f / 60.0f);
  return 0;
}
