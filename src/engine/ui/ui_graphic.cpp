/*
 * Finds a graphic's rectangle through its entity, and marks commands as screen space with the
 * canvas's order and clip before pushing them.
 */
#include "engine/ui/ui_graphic.h"

#include "engine/core/entity.h"
#include "engine/ui/ui_rect.h"

namespace eng {

UiRect* UiGraphic::rect() const { return entity().get<UiRect>(); }

void UiGraphic::emit(DrawList& list, DrawCommand command, const UiDrawState& state) {
  command.space = DrawSpace::Screen;
  command.order = state.order;
  command.clip = state.clip;
  list.push(std::move(command));
}

}  // namespace eng
