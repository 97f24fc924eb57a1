// The back action of a scene: close the open panel, else leave the match or end the game.

#include "match/back_action.h"

#include "engine/backend/window.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "match/game_play.h"

namespace ff {

namespace {

const eng::ComponentRegistration<BackAction> registration("BackAction", [](eng::TypeBuilder<BackAction>& type) {
  type.field("target", &BackAction::target)
      .field("closeButtons", &BackAction::closeButtons)
      .field("busy", &BackAction::busy)
      .op("Back", &BackAction::Back);
});

}  // namespace

void BackAction::awake() {
  // The listener goes with this component; a disabled or inactive one does not hear back.
  world().ui().backRequested.addListener(
      [this] {
        if (isActiveAndEnabled()) Back();
      },
      lifeToken());
}

void BackAction::Back() {
  for (const eng::Ref<eng::Button>& ref : closeButtons) {
    eng::Button* close = ref.get();
    if (!close || !close->isActiveAndEnabled() || !close->interactable) continue;
    // Something covers the open panel (a video, a loading mask): what is on top is not back's to end.
    if (!world().ui().clickReaches(close->entity())) return;
    eng::tapEntity(close->entity(), close->entity().get<eng::UiRect>()->screenRect().center());
    return;
  }
  for (const eng::Ref<eng::Entity>& screen : busy)
    if (const eng::Entity* e = screen.get(); e && e->activeInHierarchy()) return;
  if (target == BackTarget::Quit) {
    // Where the game may not end itself (a browser's page), back from the menu has nothing to do.
    if (!eng::Window::of(world()).quitAvailable()) return;
    eng::log::info("back from the menu: the game ends");
    world().input().requestQuit();
    return;
  }
  if (GamePlay* match = GamePlay::Instance(world())) {
    match->BackToMenu();
    return;
  }
  eng::log::warning(entity().path() + ": back to the menu, but this scene has no match controller (GamePlay)");
}

}  // namespace ff
