// Fuzz target: bytes read as a template that the shipped spawners spawn. The input is written both as
// "Fuzz" and in place of the explosion that every bullet, grenade, rocket and barrel spawns, so its
// template fields (explosions, projectiles, prefabs) can lead anywhere among the shipped templates, to
// itself and back through the spawners; then it, a barrel and a grenade are spawned and played long
// enough for their spawns to go off. A loop of spawns must be refused at load, never run (the fuzzer's
// timeout catches one that runs).

#include <cstddef>
#include <cstdint>
#include <string>

#include "assets_scratch.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

/// Frames played after the spawns: a grenade's fuse, a blast and the spawns they make.
constexpr int FRAMES = 45;

std::string gAssets;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  gAssets = fuzzing::copyAssets("spawn");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::writeFile(gAssets + "/templates/Fuzz.json", data, size);
  fuzzing::writeFile(gAssets + "/templates/Projectiles/Explosion.json", data, size);
  eng::log::Capture capture;
  eng::World world(eng::WorldConfig{gAssets, "", 1, true});
  float x = 0.0f;
  for (const char* path : {"Fuzz", "Hazards/Barrel", "Projectiles/Grenade"}) {
    if (auto tpl = world.resources().loadTemplate(path)) world.spawn(*tpl, {x, 0.0f, 0.0f});
    x += 0.5f;
  }
  for (int i = 0; i < FRAMES; ++i) world.frame(1.0f / 60.0f);
  return 0;
}
