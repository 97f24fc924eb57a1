#pragma once
// How a field of each C++ type is read from (and written to) JSON. Specialise FieldCodec for a new
// field type; specialise EnumNames for an enumeration so that data may name its values.

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {

using Json = nlohmann::json;

class Entity;
class Resources;
class World;

/// What a field reader may ask of the loader: record an error, resolve an entity path once the whole
/// file is built, and load other resources.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// Records "expected <what>" at the current JSON path; always returns false.
  virtual bool fail(std::string_view what) = 0;
  /// Resolves `path` (slash-separated names from a root of the same file) after the whole file is
  /// built. `apply` returns false when the found entity does not fit (the error names `what`).
  virtual void deferEntity(std::string path, std::string what, std::function<bool(Entity*)> apply) = 0;
  virtual Resources& resources() = 0;
  /// The world the file is built into.
  virtual World& world() = 0;
  /// Runs `read` with the JSON path extended by `key` (a nested object's field or a list index), so
  /// that an error inside names the full path.
  virtual bool readNested(std::string_view key, const Json& value, const std::function<bool()>& read) = 0;
};

/// Names of an enumeration's values, in any order: `{{"Sword", WeaponKind::Sword}, ...}`.
template <class E>
struct EnumNames;

template <class M, class = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static std::string expected() { return "true or false"; }
  static bool read(bool& v, const Json& j, LoadContext& ctx) {
    if (!j.is_boolean()) return ctx.fail(expected());
    v = j.get<bool>();
    return true;
  }
  static Json write(bool v) { return v; }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static std::string expected() { return "an integer"; }
  static bool read(I& v, const Json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) return ctx.fail(expected());
    if constexpr (std::is_signed_v<I>) {
      auto x = j.get<std::int64_t>();
      if (x < std::numeric_limits<I>::min() || x > std::numeric_limits<I>::max())
        return ctx.fail("an integer in range");
      v = static_cast<I>(x);
    } else {
      if (j.is_number_unsigned() || j.get<std::int64_t>() >= 0) {
        auto x = j.get<std::uint64_t>();
        if (x > std::numeric_limits<I>::max()) return ctx.fail("an integer in range");
        v = static_cast<I>(x);
      } else {
        return ctx.fail("a non-negative integer");
      }
    }
    return true;
  }
  static Json write(I v) { return v; }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static std::string expected() { return "a number"; }
  static bool read(F& v, const Json& j, LoadContext& ctx) {
    if (!j.is_number()) return ctx.fail(expected());
    v = j.get<F>();
    return true;
  }
  static Json write(F v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
};

template <>
struct FieldCodec<std::string> {
  static std::string expected() { return "a string"; }
  static bool read(std::string& v, const Json& j, LoadContext& ctx) {
    if (!j.is_string()) return ctx.fail(expected());
    v = j.get<std::string>();
    return true;
  }
  static Json write(const std::string& v) { return v; }
};

namespace detail {
inline bool readFloats(float* out, std::size_t n, const Json& j) {
  if (!j.is_array() || j.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}
}  // namespace detail

template <>
struct FieldCodec<Vec2> {
  static std::string expected() { return "a list of two numbers"; }
  static bool read(Vec2& v, const Json& j, LoadContext& ctx) {
    float f[2];
    if (!detail::readFloats(f, 2, j)) return ctx.fail(expected());
    v = {f[0], f[1]};
    return true;
  }
  static Json write(Vec2 v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vec3> {
  static std::string expected() { return "a list of two or three numbers"; }
  static bool read(Vec3& v, const Json& j, LoadContext& ctx) {
    float f[3] = {0, 0, 0};
    if (!detail::readFloats(f, 3, j) && !detail::readFloats(f, 2, j)) return ctx.fail(expected());
    v = {f[0], f[1], f[2]};
    return true;
  }
  static Json write(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Color> {
  static std::string expected() { return "a colour: [r, g, b] or [r, g, b, a] in 0..1, or \"#rrggbb[aa]\""; }
  static bool read(Color& v, const Json& j, LoadContext& ctx);
  static Json write(Color v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string expected() {
    std::string s = "one of";
    for (auto& [name, value] : EnumNames<E>::values) s += " \"" + std::string(name) + "\"";
    return s;
  }
  static bool read(E& v, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
      for (auto& [name, value] : EnumNames<E>::values)
        if (j.get<std::string>() == name) {
          v = value;
          return true;
        }
    } else if (j.is_number_integer()) {
      for (auto& [name, value] : EnumNames<E>::values)
        if (static_cast<long long>(value) == j.get<long long>()) {
          v = value;
          return true;
        }
    }
    return ctx.fail(expected());
  }
  static Json write(E v) {
    for (auto& [name, value] : EnumNames<E>::values)
      if (value == v) return std::string(name);
    return static_cast<long long>(v);
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string expected() { return "a list of " + FieldCodec<T>::expected(); }
  static bool read(std::vector<T>& v, const Json& j, LoadContext& ctx);
  static Json write(const std::vector<T>& v) {
    Json out = Json::array();
    for (const auto& x : v) out.push_back(FieldCodec<T>::write(x));
    return out;
  }
};

template <class T>
bool FieldCodec<std::vector<T>>::read(std::vector<T>& v, const Json& j, LoadContext& ctx) {
  if (!j.is_array()) return ctx.fail(expected());
  // Elements are appended in place so that deferred references into them stay valid: reserve first.
  v.clear();
  v.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    v.emplace_back();
    if (!ctx.readNested(std::to_string(i), j[i], [&] { return FieldCodec<T>::read(v.back(), j[i], ctx); }))
      return false;
  }
  return true;
}

/// An entity reference: the JSON value is a path from a root of the same file, or null.
template <>
struct FieldCodec<Ref<Entity>> {
  static std::string expected() { return "an entity path or null"; }
  static bool read(Ref<Entity>& v, const Json& j, LoadContext& ctx);
  static Json write(const Ref<Entity>& v);
};

/// A component reference: the path of an entity of the same file that carries a T (first of them).
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<!std::is_same_v<T, Entity>>> {
  static std::string expected() { return "an entity path (of an entity with the component) or null"; }
  static bool read(Ref<T>& v, const Json& j, LoadContext& ctx);
  static Json write(const Ref<T>& v);
};

}  // namespace eng

#include "engine/core/entity.h"

namespace eng {

template <class T>
bool FieldCodec<Ref<T>, std::enable_if_t<!std::is_same_v<T, Entity>>>::read(Ref<T>& v, const Json& j,
                                                                            LoadContext& ctx) {
  v.reset();
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.fail(expected());
  Ref<T>* slot = &v;
  ctx.deferEntity(j.get<std::string>(), "an entity with the referenced component", [slot](Entity* e) {
    T* found = e ? e->get<T>() : nullptr;
    slot->reset(found);
    return found != nullptr;
  });
  return true;
}

template <class T>
Json FieldCodec<Ref<T>, std::enable_if_t<!std::is_same_v<T, Entity>>>::write(const Ref<T>& v) {
  return v ? Json(v->entity().path()) : Json(nullptr);
}

}  // namespace eng
