#pragma once
// Numbers read from data files, scripts and settings: finite, within bounds, and converted without
// overflow. A JSON number may hold any double (1e300) or any 64-bit integer; none of them may reach a
// float or an int unchecked.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {

/// Largest magnitude of a number read from data where its field says nothing narrower. Positions,
/// offsets, speeds and forces of a game world stay far inside it, and the product of two such numbers
/// (a mass times an acceleration, a size squared) still fits a float with room to spare.
inline constexpr double MAX_DATA_MAGNITUDE = 1e6;

/// The JSON number `j` as a float when it is finite and within [lo, hi]; otherwise nothing.
inline std::optional<float> dataFloat(const nlohmann::json& j, double lo = -MAX_DATA_MAGNITUDE,
                                      double hi = MAX_DATA_MAGNITUDE) {
  if (!j.is_number()) return std::nullopt;
  double v = 0.0;
  if (j.is_number_unsigned())
    v = static_cast<double>(j.get<std::uint64_t>());
  else if (j.is_number_integer())
    v = static_cast<double>(j.get<std::int64_t>());
  else
    v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) return std::nullopt;
  return static_cast<float>(v);
}

/// The JSON integer `j` when it is within [lo, hi]; otherwise nothing (a number with a fraction or an
/// exponent is not an integer).
inline std::optional<std::int64_t> dataInteger(const nlohmann::json& j, std::int64_t lo, std::int64_t hi) {
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    if (hi < 0 || u > static_cast<std::uint64_t>(hi)) return std::nullopt;
    auto v = static_cast<std::int64_t>(u);
    return v < lo ? std::nullopt : std::optional<std::int64_t>(v);
  }
  if (!j.is_number_integer()) return std::nullopt;
  auto v = j.get<std::int64_t>();
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

/// A bound for a message: whole numbers in full ("-1000000", "4294967295"), others briefly ("1e+20",
/// "0.001").
inline std::string describeNumber(double v) {
  char text[32];
  if (std::fabs(v) <= 1e15 && v == std::floor(v))
    std::snprintf(text, sizeof text, "%.0f", v);
  else
    std::snprintf(text, sizeof text, "%g", v);
  return text;
}

/// `v` limited to [-limit, limit], with NaN read as 0: for values that must become pixels or counts.
inline float clampFinite(float v, float limit) {
  if (std::isnan(v)) return 0.0f;
  return v < -limit ? -limit : (v > limit ? limit : v);
}

}  // namespace eng
