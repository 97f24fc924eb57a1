#pragma once
// A material: the main texture and colour that mesh renderers draw with. Renderers hold it by shared
// pointer, so changing a shared material's texture changes every renderer that uses it.

#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace eng {

struct Material {
  /// The name it is shared under in the render state (empty for a renderer's private material).
  std::string name;
  Texture mainTexture;
  /// Multiplies the texture (or is the flat colour when there is none).
  Color color;
};

}  // namespace eng
