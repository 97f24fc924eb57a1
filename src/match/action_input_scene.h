#pragma once
// Puts the world on the action-based input path for as long as its scene lasts: a scene whose local
// players each read their own device through their joined actions carries one. Every input-reading
// component then follows that path (the scene's InputSystemSwitcher pushes the flag to those already
// made; fighters made later copy it). The flag goes back to what it was when the scene is left.

#include "engine/core/component.h"

namespace ff {

class ActionInputScene final : public eng::Component {
 protected:
  void awake() override;
  void onDestroy() override;

 private:
  bool before_ = false;
};

}  // namespace ff
