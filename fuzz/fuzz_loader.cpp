// Fuzz target: bytes read as a scene file and as a template file through the real path of a world with
// every game component (reading, checking, building, activating), then a few frames of the result, so
// that values the loader lets through also meet the physics. Shipped templates, records and action maps
// sit beside the input, so inputs may instance and name them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "assets_scratch.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

/// Frames run after a load: enough for start, fixed steps and contacts to see every value.
constexpr int FRAMES = 3;

std::string gAssets;

void run(eng::World& world) {
  for (int i = 0; i < FRAMES; ++i) world.frame(1.0f / 60.0f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  gAssets = fuzzing::copyAssets("loader");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::writeFile(gAssets + "/scenes/Fuzz.json", data, size);
  fuzzing::writeFile(gAssets + "/templates/Fuzz.json", data, size);
  // Every log line of the input is dropped with it; the capture only keeps memory from growing.
  eng::log::Capture capture;
  {
    eng::World world(eng::WorldConfig{gAssets, "", 1, true});
    if (world.scenes().loadSceneNow("Fuzz")) run(world);
  }
  {
    eng::World world(eng::WorldConfig{gAssets, "", 1, true});
    if (auto tpl = world.resources().loadTemplate("Fuzz")) {
      world.spawn(*tpl, {0.0f, 0.0f, 0.0f});
      run(world);
    }
  }
  return 0;
}
