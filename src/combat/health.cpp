#include "combat/health.h"

#include <string>

#include "body/ragdoll_creature.h"
#include "combat/floating_label.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/player_actions.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "platform/online_match.h"

namespace ff {

namespace {

const eng::ComponentRegistration<Health> registration("Health", [](eng::TypeBuilder<Health>& type) {
  type.field("maxHealth", &Health::maxHealth, eng::Range::above(0.0))
      .field("health", &Health::health)
      .field("floatHealthBar", &Health::floatHealthBar)
      .field("floatName", &Health::floatName)
      .check([](const Health& h) {
        return h.health > h.maxHealth ? "health " + std::to_string(h.health) + " is above maxHealth " +
                                            std::to_string(h.maxHealth) + "; expected health at most maxHealth"
                                      : std::string();
      })
      .rpc("RPC_SetHealth", &Health::RPC_SetHealth)
      .rpc("RPC_DestroySelf", &Health::RPC_DestroySelf);
});

eng::Entity* firstChild(const eng::Entity& e) {
  const auto& children = e.transform().children();
  return children.empty() ? nullptr : &children.front()->entity();
}

}  // namespace

void Health::start() {
  ownersValue_ = health;
  ownerSpoke_ = true;
  RagdollCreature* creature = entity().get<RagdollCreature>();
  if (isOnline(world())) {
    NetworkView* view = entity().get<NetworkView>();
    // A copy of another participant's player never reads this device's input.
    if (view && !view->IsMine() && !(creature && creature->aiCont))
      if (auto* input = entity().get<eng::PlayerActions>()) input->setEnabled(false);
    // Calls are not replayed to a participant who enters later: it builds this fighter at full hit points,
    // so the game that drives the fighter says its value again.
    Multiplayer::of(world()).playerEntered.addListener([this](const Participant&) { repeatOwnersValue(); },
                                                      lifeToken());
  }

  // A scene without the match canvas (a sandbox) shows no labels.
  eng::Entity* canvas = world().findByName(MATCH_CANVAS_NAME);
  if (!canvas) return;
  eng::Entity* anchor = labelAnchor();
  floatName.reset(makeLabel(FLOATING_NAME_TEMPLATE, *canvas, anchor));
  floatHealthBar.reset(makeLabel(FLOATING_HEALTH_BAR_TEMPLATE, *canvas, anchor));
  // Hit points may have changed before the bar existed.
  AI_SetHealth(health);
}

eng::Entity* Health::labelAnchor() const {
  if (auto* creature = entity().get<RagdollCreature>())
    if (eng::Entity* centre = creature->centerObj.get()) return centre;
  eng::Entity* first = firstChild(entity());
  return first ? firstChild(*first) : nullptr;
}

eng::Entity* Health::makeLabel(const char* templatePath, eng::Entity& canvas, eng::Entity* anchor) {
  auto tpl = world().resources().loadTemplate(templatePath);
  if (!tpl) return nullptr;
  eng::Entity* label = world().spawnUnder(*tpl, canvas);
  if (!label) return nullptr;
  // The scale is relative to the canvas, so the label is sized by the canvas and not by a scale
  // stored in the template.
  label->transform().setLocalScale({1.0f, 1.0f, 1.0f});
  // Several components of one label may follow the body, and each is told. The anchor may be null
  // here.
  for (FloatingLabel* part : label->getAll<FloatingLabel>()) part->follow(anchor);
  return label;
}

void Health::SetHealth(std::int32_t value) { changeHealth(value, BODY_HIT_SOUNDS); }

void Health::SetBoneHealth(std::int32_t value) { changeHealth(value, BONE_BREAK_SOUNDS); }

void Health::RPC_SetHealth(std::int32_t value) { AI_SetHealth(value); }

void Health::repeatOwnersValue() {
  NetworkView* view = entity().get<NetworkView>();
  if (view && view->IsMine()) view->RPC("RPC_SetHealth", ownersValue());
}

void Health::RPC_DestroySelf() { world().destroy(entity()); }

void Health::update() {
  if (!ownerSpoke_ || !estimated_ || health == ownersValue_) return;
  const NetworkView* view = entity().get<NetworkView>();
  if (!view || view->owner == 0) return;
  // A game that drives the fighter now (standing in for its dropped owner) speaks for the owner: an
  // estimate it made as a copy was never the owner's word, which the other games hold, and gives way at once.
  if (!view->IsMine() && world().clock().unscaledTime() - estimatedAt_ < ESTIMATE_HOLD) return;
  AI_SetHealth(ownersValue_, false);
}

void Health::AI_SetHealth(std::int32_t value, bool own) {
  health = value;
  estimated_ = !own;
  if (own) {
    ownersValue_ = value;
    ownerSpoke_ = true;
  } else {
    estimatedAt_ = world().clock().unscaledTime();
  }
  if (changed.listenerCount() > 0) changed.invoke(value, own);
  eng::Entity* bar = floatHealthBar.get();
  if (!bar) return;
  for (HealthDisplay* display : bar->getAll<HealthDisplay>())
    display->UpdateHealth(static_cast<float>(health), static_cast<float>(maxHealth));
}

void Health::changeHealth(std::int32_t value, std::string_view soundFolder) {
  const bool unchanged = value == health;
  NetworkView* view = entity().get<NetworkView>();
  if (view && view->IsMine())
    view->RPC("RPC_SetHealth", value);
  else
    AI_SetHealth(value, !(view && view->owner != 0));

  // Without an audio source there is nothing to play the hit on, so the folder is not even read.
  eng::AudioSource* source = entity().get<eng::AudioSource>();
  if (!source) return;
  auto clips = world().audio().loadAudioFolder(soundFolder);
  if (clips.empty()) return;
  // The clip is drawn even when nothing was hit (the value stays), so that the sound never changes the
  // match's later random draws: a seed plays the same match with or without this rule.
  const int pick = world().random().range(0, static_cast<int>(clips.size()));
  if (unchanged) return;
  source->clip = clips[static_cast<std::size_t>(pick)];
  source->play();
}

void Health::onDestroy() {
  if (floatHealthBar) world().destroy(*floatHealthBar);
  if (floatName) world().destroy(*floatName);
}

}  // namespace ff
