// Fuzz target: bytes read as a scene file and as a template file through the real path of a world with
// every game component (reading, checking, building, activating), then a few frames of the result, so
// that values the loader lets through also meet the physics. Shipped templates, records and action maps
// sit beside the input, so inputs may instance and name them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

/// Frames run after a load: enough for start, fixed steps and contacts to see every value.
constexpr int FRAMES = 3;

std::string gAssets;

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void run(eng::World& world) {
  for (int i = 0; i < FRAMES; ++i) world.frame(1.0f / 60.0f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  namespace fs = std::filesystem;
  std::string scratch = (fs::temp_directory_path() / "flopfight-fuzz-loader-XXXXXX").string();
  if (!mkdtemp(scratch.data())) std::abort();
  std::atexit([] { fs::remove_all(fs::path(gAssets).parent_path()); });
  gAssets = scratch + "/assets";
  fs::copy(std::string(FLOPFIGHT_SOURCE_DIR) + "/assets", gAssets, fs::copy_options::recursive);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeFile(gAssets + "/scenes/Fuzz.json", data, size);
  writeFile(gAssets + "/templates/Fuzz.json", data, size);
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
