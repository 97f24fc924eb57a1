// The --autoplay bot.

#include "app/autoplay.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "body/ragdoll_creature.h"
#include "combat/sniper.h"
#include "control/ai_controller.h"
#include "control/held_item.h"
#include "control/player_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/settings.h"
#include "match/game_manager.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "match/game_over_panel.h"
#include "match/game_play.h"
#include "match/stored_keys.h"
#include "menu/rating_panel.h"
#include "menu/start_ui.h"
#include "menu/ui_crate_panel.h"
#include "platform/layers.h"

namespace ff {

namespace {

/// Horizontal speed below which a fighter pushing a stick counts as stuck, units per second.
constexpr float STUCK_SPEED = 0.3f;
/// A target this much higher than the player is jumped toward.
constexpr float HIGHER_TARGET = 2.0f;
/// The player stops walking this close to the target (it still aims and fires).
constexpr float STOP_DISTANCE = 0.8f;

/// The item is a gun with no round left.
bool emptyGun(const eng::Entity* item) {
  const Sniper* gun = item ? item->get<Sniper>() : nullptr;
  return gun && gun->ammo_num < 1;
}

eng::Vec2 centreOf(const RagdollCreature& c) {
  return c.centerObj ? c.centerObj->transform().position().xy() : c.entity().transform().position().xy();
}

}  // namespace

void Autoplay::drag(SimpleTouchController* stick, Drag& state, eng::Vec2 v, bool attack, bool fire) {
  if (!stick) return;
  if (v.lengthSquared() <= 0.0f) {
    if (state.stick) {
      if (attack) stick->OnPointerExit();
      stick->EndDrag();
      state.stick.reset();
    }
    return;
  }
  if (!state.stick) {
    if (stick->touchPresent) return;  // a real finger or the keyboard has it
    if (attack) stick->OnPointerEnter();
    stick->BeginDrag();
    state.stick.reset(stick);
  }
  const eng::Vec2 value{(1.0f - v.x) * 0.5f, (1.0f - v.y) * 0.5f};
  bool delivered = false;
  if (auto* view = stick->entity().get<eng::ScrollView>(); view && view->content) {
    const eng::Vec2 before = stick->movementVector;
    view->setScrollPosition(value);
    delivered = stick->movementVector != before;
  }
  if (!delivered) stick->OnValueChanged(value);
  if (fire) stick->OnShot();
}

void Autoplay::switchWhenDry(GamePlay& match, PlayerController& me) {
  if (!emptyGun(localPlayerHeldItem(world())) || !match.toggleGroup) return;
  // The last one offered that works: the bar lists the guns after the melee weapons, and a gun hits from afar.
  eng::Toggle* pick = nullptr;
  std::size_t slot = 0;
  for (eng::Transform* child : match.toggleGroup->entity().transform().children()) {
    eng::Entity& entry = child->entity();
    eng::Toggle* toggle = entry.get<eng::Toggle>();
    const eng::Entity* weapon = slot < me.Weapons.size() ? me.Weapons[slot].get() : nullptr;
    ++slot;
    if (!toggle || toggle->isOn() || !entry.activeInHierarchy() || !weapon || emptyGun(weapon)) continue;
    pick = toggle;
  }
  if (!pick) return;
  eng::PointerEvent click;
  click.kind = eng::PointerEventKind::Click;
  pick->onPointerClick(click);
}

namespace {
std::atomic<bool> gHoldStill{false};
}  // namespace

void Autoplay::holdStill() { gHoldStill = true; }

void Autoplay::releaseAll() {
  drag(move_.stick.get(), move_, {}, false, false);
  drag(attack_.stick.get(), attack_, {}, true, false);
}

void Autoplay::playMenu(float dt) {
  auto* menu = dynamic_cast<StartUI*>(MenuLink::Instance(world()));
  if (!menu || !menu->entity().activeInHierarchy()) {
    menuShown_ = 0.0f;
    crateOpened_ = false;
    return;
  }
  menuShown_ += dt;
  eng::Entity* rating = menu->RatingPanel.get();
  if (rating && rating->activeInHierarchy()) {
    auto* prompt = rating->get<RatingPanel>();
    if (prompt && menuShown_ >= AUTOPLAY_CRATE_DELAY) {
      if (prompt->OkButon && prompt->OkButon->activeInHierarchy())
        prompt->OnOkButton();
      else if (prompt->NoButton && prompt->NoButton->activeInHierarchy())
        prompt->OnNoButton();
      menuShown_ = 0.0f;
    }
    return;
  }
  eng::Entity* crate = cratePanel(*menu);
  if (!crate) return;
  if (!crate->activeInHierarchy()) {
    if (menuShown_ < AUTOPLAY_MENU_DELAY) return;
    menu->QuoteButtonClicked(crate);
    menuShown_ = 0.0f;
    return;
  }
  auto* panel = crate->get<UICratePanel>();
  if (panel && !crateOpened_ && menuShown_ >= AUTOPLAY_CRATE_DELAY) {
    panel->OpenGame();  // once: the match loads behind the opening panel
    crateOpened_ = true;
  }
}

bool Autoplay::rejoinWhenOffered(float dt) {
  auto* menu = dynamic_cast<StartUI*>(MenuLink::Instance(world()));
  const eng::Entity* button = menu ? menu->rejoinButton.get() : nullptr;
  if (!button || !button->activeInHierarchy()) {
    rejoinShown_ = 0.0f;
    return false;
  }
  rejoinShown_ += dt;
  if (rejoinShown_ < AUTOPLAY_MENU_DELAY) return true;
  rejoinShown_ = 0.0f;
  eng::log::info("autoplay: the menu offers to rejoin; rejoining");
  menu->CloseNotice();
  menu->Rejoin();
  return true;
}

eng::Entity* Autoplay::cratePanel(StartUI& menu) {
  eng::Entity* panels[] = {menu.FreeCratePanel.get(), menu.EpicCratePanel.get(), menu.DesCratePanel.get(),
                           menu.DeathCratePanel.get()};
  eng::Entity* own = panels[static_cast<int>(crate_)];
  const std::int32_t price = crateCoinPrice(crate_).value_or(0);
  // Its price is looked at before the panel is shown; an open panel is the one being opened.
  if (!own || price <= 0 || own->activeInHierarchy()) return own;
  eng::Settings& settings = world().settings();
  const std::int32_t balance = settings.getInt(PLAYER_COIN_KEY, 0);
  if (balance >= price) return own;
  if (fundCrates_ && changeCoins(world(), coinBalanceSet("autoplay's own funds", price)).made()) {
    menu.SetCoins();
    return own;
  }
  eng::log::warning("autoplay: " + std::to_string(balance) + " coins do not pay for the crate of " +
                    std::to_string(price) + "; the bot opens the Standard crate instead");
  crate_ = CrateType::Standard;
  return menu.FreeCratePanel.get();
}

void Autoplay::preUpdate() {
  const float dt = world().clock().deltaTime();
  GamePlay* match = GamePlay::Instance(world());
  if (!match) {
    if (!rejoinWhenOffered(dt) && menu_) playMenu(dt);
    return;
  }
  rejoinShown_ = 0.0f;
  menuShown_ = 0.0f;
  crateOpened_ = false;

  if (match->GameOverPanel && match->GameOverPanel->activeInHierarchy()) {
    releaseAll();
    panelShown_ += dt;
    GameOverPanel* panel = GameOverPanel::Instance(world());
    if (!panel || panelShown_ < AUTOPLAY_COLLECT_DELAY) return;
    if (!panel->waitingCoins()) {
      panel->CollectCoins();
    } else if (retries_ < AUTOPLAY_SETTLEMENT_RETRIES) {
      ++retries_;
      panelShown_ = 0.0f;
      panel->RetrySettlement();
    } else {
      panel->GiveUpCoins();
    }
    return;
  }
  panelShown_ = 0.0f;
  retries_ = 0;

  PlayerController* me = match->localPlayer.get();
  RagdollCreature* self = me ? me->entity().get<RagdollCreature>() : nullptr;
  if (!self || self->isDead || gHoldStill) {
    releaseAll();
    return;
  }
  switchWhenDry(*match, *me);
  const eng::Vec2 at = centreOf(*self);
  const RagdollCreature* target = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const RagdollCreature* other : world().findAll<RagdollCreature>()) {
    if (other == self || other->isDead) continue;
    const float d = (centreOf(*other) - at).length();
    if (d < best) {
      best = d;
      target = other;
    }
  }

  eng::Vec2 walk, aim;
  bool fire = false;
  if (target) {
    const eng::Vec2 to = centreOf(*target) - at;
    const eng::Entity* item = localPlayerHeldItem(world());
    const MeleeItems* melee = world().findSystem<MeleeItems>();
    const bool close = item && melee && melee->isMelee && melee->isMelee(*item);
    const float reach = close ? AUTOPLAY_MELEE_RANGE : AUTOPLAY_FIRE_RANGE;
    const eng::RigidBody* body = self->centerObj ? self->centerObj->get<eng::RigidBody>() : nullptr;
    // Off the ground for longer than any jump (hanging from a ledge's corner, standing on a fighter's
    // head): it pushes the other way for a moment, which frees it.
    hang_ = self->isGrounded ? 0.0f : hang_ + dt;
    if (hang_ >= AUTOPLAY_HANG_SECONDS) {
      hang_ = 0.0f;
      heading_ = -heading_;
      unhook_ = AUTOPLAY_UNHOOK_SECONDS;
    }
    // A ledge between it and its target: it goes round to where the line is clear (and jumps from there
    // to a target above) instead of jumping into the ledge or mirroring the target's steps along it.
    const bool ledgeBetween =
        std::fabs(to.y) > HIGHER_TARGET && world().physics().raycast(at, at + to, layerMask(GROUND_LAYER)).has_value();
    if (!ledgeBetween)
      round_ = 0.0f;
    else if (round_ == 0.0f)
      round_ = wayToAClearLine(world(), at, at + to);
    if (unhook_ > 0.0f)
      unhook_ -= dt;
    else if (round_ != 0.0f)
      heading_ = round_;
    else if (std::fabs(to.x) > STOP_DISTANCE)
      heading_ = to.x > 0.0f ? 1.0f : -1.0f;
    // A target straight below or above but out of reach (a ledge between them) is walked past, the way
    // the bot was going: standing still there would wait for it forever.
    if (std::fabs(to.x) > STOP_DISTANCE || best > reach || unhook_ > 0.0f || round_ != 0.0f) walk = {heading_, 0.0f};
    if (best <= reach && best > 0.0f) {
      aim = to * (1.0f / best);
      fire = true;
    }
    // Jump at a wall that holds it back, or toward a target standing higher.
    const bool pushing = walk.lengthSquared() > 0.0f;
    stuck_ = pushing && body && std::fabs(body->velocity().x) < STUCK_SPEED ? stuck_ + dt : 0.0f;
    const bool jumpUp = to.y > HIGHER_TARGET && !ledgeBetween;
    if (jumpHeld_ <= 0.0f && (stuck_ >= AUTOPLAY_STUCK_SECONDS || jumpUp) && self->isGrounded) {
      match->JumpClickedDown();
      jumpHeld_ = AUTOPLAY_JUMP_HOLD;
      stuck_ = 0.0f;
    }
  }
  if (jumpHeld_ > 0.0f) {
    jumpHeld_ -= dt;
    if (jumpHeld_ <= 0.0f) match->JumpClickedUp();
  }
  drag(match->MoveController.get(), move_, walk, false, false);
  drag(match->AttackController.get(), attack_, aim, true, fire);
}

}  // namespace ff
