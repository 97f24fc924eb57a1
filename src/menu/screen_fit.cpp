// Applying the resolution rule, now and after resizes.

#include "menu/screen_fit.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"

namespace ff {

void applyScreenFit(eng::UiRect& rect, eng::Vec2 design, ScreenFit fit, eng::Vec2 screen) {
  const float sy = screen.y / DESIGN_SCREEN.y;
  const float sx = screen.x / DESIGN_SCREEN.x;
  // Narrower than the design, the whole design shrinks to the width, so that blocks laid out to meet
  // (a panel's title on its card) still meet.
  const float k = std::min(sx, sy);
  const float s = fit.scale * k;
  rect.transform().setLocalScale(eng::Vec3{s, s, s});
  rect.anchoredPosition = eng::Vec2{design.x * sx * fit.spread, design.y * k * fit.spread};
}

void fitToScreen(eng::Component& owner, eng::UiRect* rect, ScreenFit fit) {
  if (!rect) return;
  eng::Ui& ui = owner.world().ui();
  const eng::Vec2 design = rect->anchoredPosition;
  applyScreenFit(*rect, design, fit, ui.screenSize());
  eng::Ref<eng::UiRect> target(rect);
  ui.screenResized.addListener(
      [target, design, fit](eng::Vec2 screen) {
        if (eng::UiRect* r = target.get()) applyScreenFit(*r, design, fit, screen);
      },
      owner.lifeToken());
}

}  // namespace ff
