#pragma once
// Images as plain RGBA bytes in memory, read from and written to files (PNG out; PNG, JPEG, BMP in).
// For screenshots checks, generated textures and tools; drawing loads its textures in the backend.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace eng {

struct PixelImage {
  int width = 0;
  int height = 0;
  /// Rows top to bottom, 4 bytes (r, g, b, a) per pixel.
  std::vector<std::uint8_t> rgba;

  PixelImage() = default;
  /// A width x height image filled with one colour.
  PixelImage(int w, int h, std::array<std::uint8_t, 4> fill = {0, 0, 0, 0});

  /// The pixel at (x, y), origin top left; asserts in range.
  std::array<std::uint8_t, 4> pixel(int x, int y) const;
  void setPixel(int x, int y, std::array<std::uint8_t, 4> value);
};

/// Reads an image file. Nothing (after filling `error`, when given) when it cannot be read.
std::optional<PixelImage> readImage(const std::string& file, std::string* error = nullptr);
/// Writes a PNG file.
Result writePng(const PixelImage& image, const std::string& file);

}  // namespace eng
