/*
 * Picks the text of a fighter's tag at start from what the body's root entity carries, then keeps
 * the tag placed over the body. Online, start() stores the owner's number in owner_ and leaves
 * text and arrow to showOwner(); offline it writes the name through SetName() and owner_ stays 0.
 * update() watches the participant only while owner_ is set, and calls showOwner() again when the
 * dropped state no longer matches markShown_.
 */
#include "hud/ui_floating_name.h"

#include "body/ragdoll_creature.h"
#include "combat/health.h"
#include "control/ai_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/player_actions.h"
#include "engine/store/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "hud/floating_placement.h"
#include "match/fighter_names.h"
#include "match/stored_keys.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "platform/online_match.h"

namespace ff {

namespace {

const eng::ComponentRegistration<UIFloatingName> registration("UIFloatingName",
                                                              [](eng::TypeBuilder<UIFloatingName>& type) {
                                                                type.field("arrowObj", &UIFloatingName::arrowObj)
                                                                    .field("myPlayer", &UIFloatingName::myPlayer)
                                                                    .field("playerName", &UIFloatingName::playerName)
                                                                    .field("uiCanvas", &UIFloatingName::uiCanvas)
                                                                    .field("height", &UIFloatingName::height)
                                                                    .field("zoomScale", &UIFloatingName::zoomScale)
                                                                    .op("SetName", &UIFloatingName::SetName);
                                                              });

}  // namespace

void UIFloatingName::follow(eng::Entity* body) { myPlayer.reset(body); }

std::string participantNickname(eng::World& world, std::int32_t actor) {
  const Participant* participant = Multiplayer::of(world).participant(actor);
  return participant ? participant->nickname : std::string();
}

float nameWidth(const std::string& name, float fontSize) {
  // The backend's font has no measure; its glyphs average a little over half the line height.
  constexpr float MEAN_ADVANCE = 0.62f;
  // Part of the margin is there whatever the length: 10 characters of one byte at font size 20
  // give (10 * 0.62 + 0.8) * 20 = 140. The length is counted in bytes, so a character stored in
  // several bytes adds several advances.
  constexpr float MARGIN_LINES = 0.8f;
  return (static_cast<float>(name.size()) * MEAN_ADVANCE + MARGIN_LINES) * fontSize;
}

void UIFloatingName::SetName(const std::string& name) {
  eng::Text* label = playerName.get();
  if (!label) return;
  label->setText(name);
  // The empty name needs its own case, because nameWidth() would still return the margin and leave
  // a strip of plate with no text on it.
  if (auto* rect = entity().get<eng::UiRect>())
    rect->sizeOffset.x = name.empty() ? 0.0f : nameWidth(name, label->fontSize);
}

bool UIFloatingName::hasName() const {
  const eng::Text* label = playerName.get();
  return label && !label->text.empty();
}

void UIFloatingName::start() {
  if (eng::Entity* ui = world().findByName(MATCH_CANVAS_NAME)) uiCanvas.reset(ui->get<eng::Canvas>());
  eng::Entity* body = myPlayer.get();
  RagdollCreature* creature = body ? body->rootEntity().get<RagdollCreature>() : nullptr;

  if (isOnline(world())) {
    // A computer fighter in an online match has no name.
    if (creature && creature->aiCont) return;
    NetworkView* view = body ? body->rootEntity().get<NetworkView>() : nullptr;
    // Leaving here keeps owner_ at 0, so update() goes on placing the tag but never asks for a
    // participant.
    if (!view) return;
    owner_ = view->owner;
    showOwner();
    if (eng::Entity* arrow = arrowObj.get()) arrow->setActive(view->IsMine());
    updatePosition();
    return;
  }

  // The computer fighter's name sits on the centre entity's AIController, not on the root. Without
  // a creature or a centre the first branch fails, and the tag falls through to the joined
  // player's name or the stored one.
  eng::Entity* centre = creature ? creature->centerObj.get() : nullptr;
  if (creature && centre && creature->aiCont) {
    const AIController* brain = centre->get<AIController>();
    SetName(brain ? brain->AIName : std::string());
  } else if (const auto* joined = creature ? creature->entity().get<eng::PlayerActions>() : nullptr;
             joined && joined->joins()) {
    SetName(localPlayerName(joined->playerIndex()));
  } else {
    SetName(world().settings().getString(PLAYER_NAME_KEY));
  }
}

void UIFloatingName::update() {
  if (!myPlayer) {
    world().destroy(entity());
    return;
  }
  if (owner_ != 0) {
    const Participant* p = Multiplayer::of(world()).participant(owner_);
    // A participant missing from the list counts as not dropped: an unmarked tag keeps its last
    // name, while a marked one is rebuilt once and becomes empty.
    if ((p && p->dropped) != markShown_) showOwner();
  }
  updatePosition();
}

void UIFloatingName::showOwner() {
  const Participant* p = Multiplayer::of(world()).participant(owner_);
  // Recorded before the text is built from it; left stale, it would make update() rebuild the tag
  // every frame.
  markShown_ = p && p->dropped;
  SetName(participantNickname(world(), owner_) + (markShown_ ? DROPPED_PLAYER_MARK : ""));
  // A returned player's fighter is its own again once handed back.
  eng::Entity* body = myPlayer.get();
  const NetworkView* view = body ? body->rootEntity().get<NetworkView>() : nullptr;
  if (eng::Entity* arrow = arrowObj.get(); arrow && view) arrow->setActive(view->IsMine());
}

void UIFloatingName::updatePosition() {
  if (eng::Entity* body = myPlayer.get()) placeAbove(entity(), uiCanvas.get(), *body, height, zoomScale);
}

}  // namespace ff
