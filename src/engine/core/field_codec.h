#pragma once
// How a field of each C++ type is read from (and written to) JSON. Specialise FieldCodec for a new
// field type; specialise EnumNames for an enumeration so that data may name its values.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/data_number.h"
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

/// Integer fields hold counts, damage, sorting orders and the like within MAX_DATA_MAGNITUDE either way
/// (and their type), so that sums and products game code makes of them stay exact. Unsigned 32-bit
/// fields are layer masks: every one of their 32 bits names a layer, so they take the type's whole range.
template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static constexpr bool MASK = std::is_same_v<I, std::uint32_t>;
  static constexpr std::int64_t BOUND = static_cast<std::int64_t>(MAX_DATA_MAGNITUDE);
  static constexpr std::int64_t LOW = std::max<std::int64_t>(std::numeric_limits<I>::min(), -BOUND);
  static constexpr std::int64_t HIGH =
      MASK ? std::int64_t{std::numeric_limits<std::uint32_t>::max()}
           : static_cast<std::int64_t>(std::min<std::uint64_t>(std::numeric_limits<I>::max(), BOUND));
  static std::string expected() { return "an integer"; }
  static bool read(I& v, const Json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) return ctx.fail(expected());
    auto x = dataInteger(j, LOW, HIGH);
    if (!x) {
      if constexpr (std::is_signed_v<I>)
        return ctx.fail("an integer from " + describeNumber(LOW) + " to " + describeNumber(HIGH));
      else
        return ctx.fail("a non-negative integer up to " + describeNumber(HIGH));
    }
    v = static_cast<I>(*x);
    return true;
  }
  static Json write(I v) { return v; }
};

/// Float fields are finite and within MAX_DATA_MAGNITUDE unless their registration gives a range.
template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static std::string expected() { return "a number"; }
  static bool read(F& v, const Json& j, LoadContext& ctx) {
    if (!j.is_number()) return ctx.fail(expected());
    auto x = dataFloat(j);
    if (!x) return ctx.fail(boundedExpected());
    v = static_cast<F>(*x);
    return true;
  }
  static Json write(F v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
  static std::string boundedExpected() {
    return "a number from " + describeNumber(-MAX_DATA_MAGNITUDE) + " to " + describeNumber(MAX_DATA_MAGNITUDE);
  }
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
/// Reads a list of exactly `n` numbers. Fails with "" for a wrong shape, or with the message for a
/// number out of bounds.
inline bool readFloats(float* out, std::size_t n, const Json& j, std::string& problem) {
  problem.clear();
  if (!j.is_array() || j.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    auto x = dataFloat(j[i]);
    if (!x) {
      problem = "numbers from " + describeNumber(-MAX_DATA_MAGNITUDE) + " to " + describeNumber(MAX_DATA_MAGNITUDE);
      return false;
    }
    out[i] = *x;
  }
  return true;
}
}  // namespace detail

template <>
struct FieldCodec<Vec2> {
  static std::string expected() { return "a list of two numbers"; }
  static bool read(Vec2& v, const Json& j, LoadContext& ctx) {
    float f[2];
    std::string problem;
    if (!detail::readFloats(f, 2, j, problem))
      return ctx.fail(problem.empty() ? expected() : "a list of two " + problem);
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
    std::string problem;
    std::size_t n = j.is_array() && j.size() == 2 ? 2 : 3;
    if (!detail::readFloats(f, n, j, problem))
      return ctx.fail(problem.empty() ? expected() : "a list of two or three " + problem);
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
    } else if (auto n =
                   dataInteger(j, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())) {
      for (auto& [name, value] : EnumNames<E>::values)
        if (static_cast<std::int64_t>(value) == *n) {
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

/// The values a numeric field accepts, on top of being finite: its registration gives one when its kind
/// allows less than MAX_DATA_MAGNITUDE either way (a size is above 0, a mass at least 0, a share at
/// most 1). Every number of a Vec2, Vec3 or list field must fall inside.
///
///   .field("mass", &RigidBody::mass_, eng::Range::atLeast(0.0))
///   .field("radius", &CircleCollider::radius_, eng::Range::above(0.0, MAX_SHAPE_SIZE))
struct Range {
  double min = -MAX_DATA_MAGNITUDE;
  double max = MAX_DATA_MAGNITUDE;
  /// The minimum itself is refused: sizes and radii are above 0, not 0.
  bool minExclusive = false;

  static constexpr Range atLeast(double lo, double hi = MAX_DATA_MAGNITUDE) { return {lo, hi, false}; }
  static constexpr Range above(double lo, double hi = MAX_DATA_MAGNITUDE) { return {lo, hi, true}; }
  static constexpr Range between(double lo, double hi) { return {lo, hi, false}; }
  constexpr bool contains(double v) const { return (minExclusive ? v > min : v >= min) && v <= max; }
  /// "from 0 to 1", "above 0, up to 10000".
  std::string describe() const {
    return (minExclusive ? "above " + describeNumber(min) + ", up to " : "from " + describeNumber(min) + " to ") +
           describeNumber(max);
  }
};

namespace detail {
inline bool inRange(double v, const Range& r) { return r.contains(v); }
inline bool inRange(Vec2 v, const Range& r) { return r.contains(v.x) && r.contains(v.y); }
inline bool inRange(Vec3 v, const Range& r) { return r.contains(v.x) && r.contains(v.y) && r.contains(v.z); }
template <class T>
bool inRange(const std::vector<T>& list, const Range& r) {
  for (const T& v : list)
    if (!inRange(v, r)) return false;
  return true;
}
}  // namespace detail

/// What a field of type M with a range expects, for messages.
template <class M>
std::string rangedExpected(const Range& r) {
  if constexpr (std::is_integral_v<M>) {
    return "an integer " + r.describe();
  } else if constexpr (std::is_floating_point_v<M>) {
    return "a number " + r.describe();
  } else if constexpr (requires { typename M::value_type; }) {
    if constexpr (std::is_arithmetic_v<typename M::value_type>)
      return std::string(std::is_integral_v<typename M::value_type> ? "a list of integers" : "a list of numbers") +
             ", each " + r.describe();
    else
      return FieldCodec<M>::expected() + ", each number " + r.describe();
  } else {
    return FieldCodec<M>::expected() + ", each number " + r.describe();
  }
}

/// Reads a field of type M (a number, Vec2, Vec3 or a list of them) and refuses a value outside `r`.
template <class M>
bool readInRange(M& v, const Json& j, LoadContext& ctx, const Range& r) {
  if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>) {
    // The registration's range is the field's bound (within its type), in place of the default one.
    if (!j.is_number_integer()) return ctx.fail(rangedExpected<M>(r));
    auto x = dataInteger(j, std::numeric_limits<M>::min(), static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                               std::numeric_limits<M>::max(), INT64_MAX)));
    if (!x || !r.contains(static_cast<double>(*x))) return ctx.fail(rangedExpected<M>(r));
    v = static_cast<M>(*x);
    return true;
  } else if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
    // Checked before the type's own bounds, so that 1e39 for a mass is told what a mass may be.
    if (j.is_number()) {
      auto x = dataFloat(j, r.min, r.max);
      if (!x || !r.contains(*x)) return ctx.fail(rangedExpected<M>(r));
    }
  }
  if (!FieldCodec<M>::read(v, j, ctx)) return false;
  if (!detail::inRange(v, r)) return ctx.fail(rangedExpected<M>(r));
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
