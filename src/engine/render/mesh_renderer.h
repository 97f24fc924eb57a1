#pragma once
// A textured quad drawn with a material. Renderers that name the same material share one Material
// object, so changing its main texture (a flip-book effect, say) changes all of them at once.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace eng {

class MeshRenderer final : public Component, public Drawable {
 public:
  /// Name of the shared material; empty gives this renderer a private material of its own.
  std::string materialName;
  /// The main texture and colour the material starts with when this renderer creates it (the first
  /// renderer to name a material sets its starting values; later ones take the material as it is).
  Texture texture;
  Color color;
  /// Quad size, local units, centred on the entity's origin plus `offset`.
  Vec2 size{1.0f, 1.0f};
  Vec2 offset;
  int sortingOrder = 0;

  /// The material this renderer draws with; made (or joined) on first use, never null.
  const std::shared_ptr<Material>& sharedMaterial() const;
  /// Switches to another material (null is ignored).
  void setSharedMaterial(std::shared_ptr<Material> material);

  void draw(DrawList& list) const override;

 protected:
  void awake() override;

 private:
  mutable std::shared_ptr<Material> material_;
};

}  // namespace eng
