#include "combat/health.h"

#include <string>

#include "engine/assets/resources.h"
#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace ff {

namespace {
constexpr const char* BODY_HIT_SOUNDS = "Music/BodyHits";
constexpr const char* BONE_BREAK_SOUNDS = "Music/BoneBreak";
}  // namespace

void Health::SetHealth(std::int32_t value) { changeHealth(value, BODY_HIT_SOUNDS); }

void Health::SetBoneHealth(std::int32_t value) { changeHealth(value, BONE_BREAK_SOUNDS); }

void Health::RPC_SetHealth(std::int32_t value) { AI_SetHealth(value); }

void Health::AI_SetHealth(std::int32_t value) {
  health = value;
  // The floating bar is updated here once the HUD provides it.
}

void Health::changeHealth(std::int32_t value, std::string_view soundFolder) {
  NetworkView* view = entity().get<NetworkView>();
  if (view && view->IsMine())
    view->RPC("RPC_SetHealth", value);
  else
    AI_SetHealth(value);

  // Without an audio source there is nothing to play the hit on, so the folder is not even read.
  eng::AudioSource* source = entity().get<eng::AudioSource>();
  if (!source) return;
  auto clips = world().resources().loadAudioFolder(soundFolder);
  if (clips.empty()) return;
  source->clip = clips[static_cast<std::size_t>(world().random().range(0, static_cast<int>(clips.size())))];
  source->play();
}

bool Health::onRpc(std::string_view method, const RpcArgs& args) {
  if (method != "RPC_SetHealth") return false;
  std::int32_t value = 0;
  if (!rpcArg(args, 0, value)) {
    eng::log::warning("RPC_SetHealth on " + entity().path() + ": expected one integer argument");
    return true;
  }
  RPC_SetHealth(value);
  return true;
}

void Health::onDestroy() {
  if (floatHealthBar) world().destroy(*floatHealthBar);
  if (floatName) world().destroy(*floatName);
}

}  // namespace ff
