/*
 * Moves pictures between files and PixelImage, which holds tightly packed rows of four bytes per
 * pixel in the order red, green, blue, alpha. Reading lets SDL_image decode the file, converts the
 * result to that layout and copies it out of the SDL surface. Writing wraps the pixels in a
 * surface, encodes the PNG into a string and passes the finished bytes to writeOutputFile, so an
 * encoding failure never touches the target file.
 */
#include "engine/backend/image_file.h"

#include <cassert>
#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/output_file.h"

namespace eng {

// A size of 0 is allowed and gives an empty buffer; 2 x 3 pixels take 24 bytes.
PixelImage::PixelImage(int w, int h, std::array<std::uint8_t, 4> fill) : width(w), height(h) {
  assert(w >= 0 && h >= 0);
  rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], fill.data(), 4);
}

// In an image 10 pixels wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The range is only
// asserted, so callers must keep x and y inside the image in builds without asserts too.
std::array<std::uint8_t, 4> PixelImage::pixel(int x, int y) const {
  assert(x >= 0 && y >= 0 && x < width && y < height);
  std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void PixelImage::setPixel(int x, int y, std::array<std::uint8_t, 4> value) {
  assert(x >= 0 && y >= 0 && x < width && y < height);
  std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  std::memcpy(&rgba[i], value.data(), 4);
}

// Returns nullopt on failure and puts the reason in `error`, which may be null when the caller
// does not want it.
std::optional<PixelImage> readImage(const std::string& file, std::string* error) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) {
    if (error) *error = "cannot read image " + file + ": " + IMG_GetError();
    return std::nullopt;
  }
  // RGBA32 names the byte order in memory, whatever the machine's endianness, so rows can be
  // copied without swapping channels.
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!converted) {
    if (error) *error = "cannot convert image " + file + ": " + SDL_GetError();
    return std::nullopt;
  }
  PixelImage image(converted->w, converted->h);
  SDL_LockSurface(converted);
  const auto* src = static_cast<const std::uint8_t*>(converted->pixels);
  std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  // Rows are copied one by one because a surface's pitch may be larger than width * 4, while the
  // rows of rgba have no padding.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(&image.rgba[static_cast<std::size_t>(y) * rowBytes],
                src + static_cast<std::size_t>(y) * static_cast<std::size_t>(converted->pitch), rowBytes);
  SDL_UnlockSurface(converted);
  SDL_FreeSurface(converted);
  return image;
}

namespace {

/// An SDL stream that appends what is written to a string: the PNG is made in memory and written to
/// its file in one checked write.
SDL_RWops* stringWriter(std::string& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  // The stream only points at the caller's string, which must outlive it; closing frees the stream
  // and leaves the string alone.
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops* self, Sint64, int whence) -> Sint64 {
    // The encoder only asks where it is; the stream always stands at its end.
    if (whence != RW_SEEK_CUR && whence != RW_SEEK_END) return SDL_SetError("this stream only appends");
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(self->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    // SDL expects the number of objects written, not bytes; anything below `count` would be taken
    // as a failed write.
    return count;
  };
  rw->close = [](SDL_RWops* self) -> int {
    SDL_FreeRW(self);
    return 0;
  };
  return rw;
}

}  // namespace

Result writePng(const PixelImage& image, const std::string& file) {
  if (image.width <= 0 || image.height <= 0) return Result::failure("cannot write " + file + ": the image is empty");
  // SDL only reads the bytes here; the surface does not outlive this call.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return Result::failure("cannot write " + file + ": " + SDL_GetError());
  std::string png;
  SDL_RWops* out = stringWriter(png);
  // The final 1 makes SDL_image close the stream, so `out` must not be used or freed after this
  // call.
  int rc = out ? IMG_SavePNG_RW(surface, out, 1) : -1;
  SDL_FreeSurface(surface);
  if (rc != 0 || png.empty()) return Result::failure("cannot write " + file + ": " + IMG_GetError());
  return writeOutputFile(file, png);
}

}  // namespace eng
