#include "combat/health.h"

#include "engine/audio/audio_system.h"

#include <string>

#include "engine/assets/resources.h"
#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<Health> registration("Health", [](eng::TypeBuilder<Health>& type) {
  type.field("maxHealth", &Health::maxHealth)
      .field("health", &Health::health)
      .field("floatHealthBar", &Health::floatHealthBar)
      .field("floatName", &Health::floatName)
      .rpc("RPC_SetHealth", &Health::RPC_SetHealth);
});

}  // namespace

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
  auto clips = world().audio().loadAudioFolder(soundFolder);
  if (clips.empty()) return;
  source->clip = clips[static_cast<std::size_t>(world().random().range(0, static_cast<int>(clips.size())))];
  source->play();
}

void Health::onDestroy() {
  if (floatHealthBar) world().destroy(*floatHealthBar);
  if (floatName) world().destroy(*floatName);
}

}  // namespace ff
