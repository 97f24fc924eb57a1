#pragma once
// A texture named by resource path. Components hold these; the render state turns them into loaded
// textures when they are drawn, so data and game code never see backend handles.

#include <string>

#include "engine/core/field_codec.h"

namespace eng {

/// A texture by resource path: a file under assets/textures/ without extension ("Effects/Flash1"), or an
/// absolute file path (tests, tools). Empty means none.
struct Texture {
  std::string path;

  bool empty() const { return path.empty(); }
  bool operator==(const Texture&) const = default;
};

/// Data names a texture by its resource path string, or null for none.
template <>
struct FieldCodec<Texture> {
  static std::string expected() { return "a texture resource path or null"; }
  static bool read(Texture& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
      v.path.clear();
      return true;
    }
    if (!j.is_string()) return ctx.fail(expected());
    v.path = j.get<std::string>();
    return true;
  }
  static Json write(const Texture& v) { return v.empty() ? Json(nullptr) : Json(v.path); }
};

}  // namespace eng
