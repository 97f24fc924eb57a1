/*
 * Shows one fighter's health as a fill fraction and keeps the bar over its body. follow() has to
 * come before start(), because start() picks the fill colour from the body and nothing here picks
 * it again later. UpdateHealth() only touches the fill and update() only the placement, so neither
 * depends on the other's timing. The fill image is looked up through the child entities at each
 * use instead of being stored.
 */
#include "hud/ui_floating_health_bar.h"

#include <cmath>

#include "combat/health.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "hud/floating_placement.h"

namespace ff {

namespace {

const eng::ComponentRegistration<UIFloatingHealthBar> registration(
    "UIFloatingHealthBar", [](eng::TypeBuilder<UIFloatingHealthBar>& type) {
      type.field("myPlayer", &UIFloatingHealthBar::myPlayer)
          .field("uiCanvas", &UIFloatingHealthBar::uiCanvas)
          .field("height", &UIFloatingHealthBar::height)
          .field("zoomScale", &UIFloatingHealthBar::zoomScale)
          .field("ownColor", &UIFloatingHealthBar::ownColor)
          .field("otherColor", &UIFloatingHealthBar::otherColor);
    });

// Only the front child counts, so the order of children under the bar decides what fillImage()
// finds.
eng::Entity* firstChild(const eng::Entity& e) {
  const auto& children = e.transform().children();
  return children.empty() ? nullptr : &children.front()->entity();
}

}  // namespace

void UIFloatingHealthBar::follow(eng::Entity* body) { myPlayer.reset(body); }

eng::Image* UIFloatingHealthBar::fillImage() const {
  eng::Entity* frame = firstChild(entity());
  eng::Entity* fill = frame ? firstChild(*frame) : nullptr;
  return fill ? fill->get<eng::Image>() : nullptr;
}

void UIFloatingHealthBar::UpdateHealth(float currentHealth, float maxHealth) {
  eng::Image* fill = fillImage();
  if (!fill) return;
  // Health 30 of 120 gives 0.25; a float division by zero gives NaN or infinity instead of
  // trapping.
  const float fraction = currentHealth / maxHealth;
  // A bar of no hit points at all (0 / 0) shows empty.
  fill->setFillAmount(std::isnan(fraction) ? 0.0f : fraction);
}

void UIFloatingHealthBar::start() {
  if (eng::Entity* ui = world().findByName(MATCH_CANVAS_NAME)) uiCanvas.reset(ui->get<eng::Canvas>());
  eng::Image* fill = fillImage();
  if (eng::Entity* body = myPlayer.get(); fill && body) fill->color = isOwnFighter(*body) ? ownColor : otherColor;
  updatePosition();
}

void UIFloatingHealthBar::update() {
  // A bar that was never given a body also ends here, at its first update.
  if (!myPlayer) {
    world().destroy(entity());
    return;
  }
  updatePosition();
}

void UIFloatingHealthBar::updatePosition() {
  if (eng::Entity* body = myPlayer.get()) placeAbove(entity(), uiCanvas.get(), *body, height, zoomScale);
}

}  // namespace ff
