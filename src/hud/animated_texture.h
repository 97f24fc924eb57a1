#pragma once
// A one-shot flip-book: swaps the main texture of its mesh renderer's shared material through `frames`
// at `fps` and removes its entity when the last frame is set (before that frame is drawn).

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/texture.h"

namespace eng {
class MeshRenderer;
}

namespace ff {

class AnimatedTexture final : public eng::Component {
 public:
  /// Frames per second (> 0).
  float fps = 30.0f;
  /// The frames in playing order.
  std::vector<eng::Texture> frames;
  /// The frame to show next.
  std::int32_t frameIndex = 0;
  /// The renderer on the same entity; looked up at creation.
  eng::Ref<eng::MeshRenderer> rendererMy;

  /// Shows frames[frameIndex] and moves on; removes the entity at the last frame.
  void NextFrame();

 protected:
  void awake() override;
};

}  // namespace ff
