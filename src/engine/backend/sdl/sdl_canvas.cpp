/*
 * Paints a sorted list of draw commands through an SDL renderer. draw() clears the surface, then
 * drawCommand() converts each command to pixels: flat shapes collect in one triangle batch, while
 * textured quads, texts and changes of clip flush that batch first, so the list's order holds on
 * screen. Textures, fonts and rendered texts are created at first use and kept across frames; of
 * these only texts are evicted. The renderer is borrowed and must outlive the canvas, whose cached
 * textures belong to it.
 */
#include "engine/backend/sdl/sdl_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "engine/backend/image_file.h"

#include "engine/core/data_number.h"
#include "engine/core/log.h"

namespace eng {

namespace {

// Rendered texts not drawn for this many frames are dropped once the cache is this large.
constexpr std::size_t TEXT_CACHE_SOFT_LIMIT = 256;
constexpr std::uint64_t TEXT_IDLE_FRAMES = 120;
// Larger texts are drawn at this size, not stretched.
constexpr int MAX_FONT_PIXELS = 400;
/// Farthest a drawn point may lie off the screen, pixels. SDL turns coordinates into ints on the way:
/// anything past this (or NaN) is pulled in first, which changes nothing on screen.
constexpr float MAX_PIXEL_REACH = 1e6f;
/// Most segments of a circle's outline; small circles get fewer.
constexpr float MAX_CIRCLE_SEGMENTS = 128.0f;

// Adding 0.5 rounds to nearest: 0.5 becomes 128 and 1.0 stays 255. clampFinite comes first because
// std::clamp lets a NaN through, and casting one to an integer is undefined.
Uint8 toByte(float v) { return static_cast<Uint8>(std::clamp(clampFinite(v, 1.0f), 0.0f, 1.0f) * 255.0f + 0.5f); }
float pixel(float v) { return clampFinite(v, MAX_PIXEL_REACH); }
SDL_Color toSdl(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }

struct CachedText {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  std::uint64_t lastUsed = 0;
};

}  // namespace

struct SdlCanvas::Impl {
  SDL_Renderer* renderer = nullptr;
  bool ttfReady = false;
  // One warning for the font file, however many sizes fail to open.
  bool fontReported = false;
  std::uint64_t frame = 0;

  // Untextured triangles waiting to be sent in one SDL_RenderGeometry call.
  std::vector<SDL_Vertex> vertices;
  // Indices point into vertices, so the two are filled and cleared together.
  std::vector<int> indices;
  // Mirrors the clip set on the renderer, which lets setClip() skip repeats. Whoever sets the
  // renderer's clip must update this too.
  bool clipOn = false;
  SDL_Rect clip{0, 0, 0, 0};

  std::unordered_map<std::string, SDL_Texture*> textures;  // by file
  // Remembered so that another id with the same file neither tries the disk nor logs again.
  std::unordered_set<std::string> failedFiles;
  std::unordered_map<int, TTF_Font*> fonts;  // by pixel size
  std::unordered_map<std::string, CachedText> texts;

  // Fonts have to be closed before TTF_Quit, and only a successful TTF_Init is paired with a quit.
  ~Impl() {
    for (auto& [key, t] : texts) SDL_DestroyTexture(t.texture);
    for (auto& [file, t] : textures) SDL_DestroyTexture(t);
    for (auto& [size, f] : fonts)
      if (f) TTF_CloseFont(f);
    if (ttfReady) TTF_Quit();
  }

  // Has to run before anything is drawn outside the batch and before the clip changes, since
  // waiting triangles are painted with whatever clip is set at this moment.
  void flush() {
    if (indices.empty()) return;
    SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
    vertices.clear();
    indices.clear();
  }

  // Bounds without area mean no clipping, not that everything is hidden. The edges round outward
  // to keep partly covered pixels: x from 10.4 to 20.2 gives x 10 and width 11.
  void setClip(const Bounds& b) {
    bool on = b.max.x > b.min.x && b.max.y > b.min.y;
    SDL_Rect r{0, 0, 0, 0};
    if (on) {
      r.x = static_cast<int>(std::floor(pixel(b.min.x)));
      r.y = static_cast<int>(std::floor(pixel(b.min.y)));
      r.w = static_cast<int>(std::ceil(pixel(b.max.x))) - r.x;
      r.h = static_cast<int>(std::ceil(pixel(b.max.y))) - r.y;
    }
    if (on == clipOn && (!on || SDL_RectEquals(&r, &clip))) return;
    flush();
    clipOn = on;
    clip = r;
    SDL_RenderSetClipRect(renderer, on ? &clip : nullptr);
  }

  /// A convex (or star-shaped) outline as a triangle fan into the batch.
  void fan(const std::vector<SDL_FPoint>& points, SDL_Color color) {
    if (points.size() < 3 || color.a == 0) return;
    // Offset of this outline in the shared batch: with 4 vertices already waiting, a quad adds
    // triangles 4, 5, 6 and 4, 6, 7.
    int base = static_cast<int>(vertices.size());
    for (const SDL_FPoint& p : points) vertices.push_back({p, color, {0.0f, 0.0f}});
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i) {
      indices.push_back(base);
      indices.push_back(base + i);
      indices.push_back(base + i + 1);
    }
  }

  // Finds or loads the texture for an id. The cache goes by file, so ids naming the same file
  // share one texture. Null tells the caller to fill with flat colour.
  SDL_Texture* texture(TextureTable& table, TextureId id) {
    const TextureInfo* info = table.info(id);
    if (!info || info->state == TextureInfo::State::Failed) return nullptr;
    auto it = textures.find(info->file);
    if (it == textures.end()) {
      if (failedFiles.count(info->file)) {
        table.markFailed(id);
        return nullptr;
      }
      SDL_Texture* t = IMG_LoadTexture(renderer, info->file.c_str());
      if (!t) {
        log::warning("texture " + info->file + " cannot be loaded (" + IMG_GetError() + "); drawing flat colour");
        failedFiles.insert(info->file);
        table.markFailed(id);
        return nullptr;
      }
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      it = textures.emplace(info->file, t).first;
    }
    // Outside the loading branch on purpose: an id whose file was already loaded through another
    // id still needs its size recorded.
    if (info->state == TextureInfo::State::Unloaded) {
      int w = 0, h = 0;
      SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
      table.markLoaded(id, w, h);
    }
    return it->second;
  }

  TTF_Font* font(int pixels) {
    if (!ttfReady) return nullptr;
    auto it = fonts.find(pixels);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(TEXT_FONT_FILE, pixels);
    if (!f && !fontReported) {
      fontReported = true;
      log::warning(std::string("font ") + TEXT_FONT_FILE + " cannot be opened (" + TTF_GetError() +
                   "); text is not drawn");
    }
    // A failed size is stored as null, so it is not opened again for each text.
    fonts.emplace(pixels, f);
    return f;
  }

  const CachedText* text(const std::string& s, int pixels, TextAlign align) {
    // Size and alignment come first as plain numbers, so a '|' inside the text cannot make two
    // different keys equal.
    std::string key = std::to_string(pixels) + '|' + std::to_string(static_cast<int>(align)) + '|' + s;
    auto it = texts.find(key);
    if (it != texts.end()) {
      it->second.lastUsed = frame;
      return &it->second;
    }
    TTF_Font* f = font(pixels);
    if (!f) return nullptr;
    // Rendered white once and tinted per draw, so colour changes cost nothing.
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (s.find('\n') != std::string::npos) {
      TTF_SetFontWrappedAlign(f, align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                 : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                             : TTF_WRAPPED_ALIGN_LEFT);
      // A wrap width of 0 breaks lines only at the newlines in the text.
      surface = TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), white, 0);
    } else {
      surface = TTF_RenderUTF8_Blended(f, s.c_str(), white);
    }
    if (!surface) return nullptr;
    CachedText entry;
    entry.texture = SDL_CreateTextureFromSurface(renderer, surface);
    entry.width = surface->w;
    entry.height = surface->h;
    entry.lastUsed = frame;
    // The texture has its own copy of the pixels, and the size was taken above.
    SDL_FreeSurface(surface);
    if (!entry.texture) return nullptr;
    SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    // Pointers to unordered_map elements survive later inserts; only erasing ends them, and
    // eviction waits until the frame's commands are done.
    return &texts.emplace(std::move(key), entry).first->second;
  }

  // Does nothing up to the soft limit. Above it, idle texts go: one last used in frame 100 stays
  // through frame 220 and is dropped in 221. Texts in use stay, so the cache can remain above the
  // limit.
  void evictIdleTexts() {
    if (texts.size() <= TEXT_CACHE_SOFT_LIMIT) return;
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.lastUsed > TEXT_IDLE_FRAMES) {
        SDL_DestroyTexture(it->second.texture);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
  }

  void drawCommand(const DrawCommand& c, const CameraView& view, TextureTable& table) {
    bool world = c.space == DrawSpace::World;
    // Converts radii, line widths and text sizes to pixels; screen commands are in pixels already.
    float scale = world ? view.pixelsPerUnit() : 1.0f;
    auto toPixels = [&](Vec2 p) {
      Vec2 s = world ? view.worldToScreen(p) : p;
      return SDL_FPoint{pixel(s.x), pixel(s.y)};
    };
    SDL_Color color = toSdl(c.color);
    // The clip is taken as screen pixels even for world commands: it does not pass through
    // toPixels.
    setClip(c.clip);

    switch (c.kind) {
      case DrawCommand::Kind::Polygon: {
        std::vector<SDL_FPoint> pts;
        pts.reserve(c.points.size());
        for (Vec2 p : c.points) pts.push_back(toPixels(p));
        fan(pts, color);
        return;
      }
      case DrawCommand::Kind::Circle: {
        if (c.points.empty()) return;
        SDL_FPoint centre = toPixels(c.points[0]);
        float r = pixel(c.radius * scale);
        if (r <= 0.0f) return;
        // About one segment per 3 pixels of outline, within 8 to 128: radius 30 gives 63, radius 2
        // is raised to 8 and radius 100 is held at 128.
        int n = static_cast<int>(std::clamp(std::ceil(2.0f * PI * r / 3.0f), 8.0f, MAX_CIRCLE_SEGMENTS));
        std::vector<SDL_FPoint> pts;
        pts.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
          float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(n);
          pts.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
        }
        fan(pts, color);
        return;
      }
      case DrawCommand::Kind::Line: {
        if (c.points.size() < 2) return;
        SDL_FPoint a = toPixels(c.points[0]), b = toPixels(c.points[1]);
        Vec2 d{b.x - a.x, b.y - a.y};
        float len = d.length();
        if (len <= 0.0f) return;
        // For lines, radius holds the full width, hence the halving. Thin lines are widened to one
        // pixel so they do not vanish when zoomed out.
        float half = std::max(pixel(c.radius * scale), 1.0f) * 0.5f;
        // The line's normal, scaled to half its width: from (0, 0) to (10, 0) at width 4 it is (0,
        // 2), giving corners 2 pixels to either side.
        Vec2 n = Vec2{-d.y, d.x} * (half / len);
        fan({{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}}, color);
        return;
      }
      case DrawCommand::Kind::Quad: {
        if (c.points.size() < 4) return;
        std::vector<SDL_FPoint> pts;
        for (int i = 0; i < 4; ++i) pts.push_back(toPixels(c.points[static_cast<std::size_t>(i)]));
        SDL_Texture* t = c.texture ? texture(table, c.texture) : nullptr;
        if (!t) {
          fan(pts, color);
          return;
        }
        // The shapes waiting in the batch come earlier in the list and must land beneath this
        // quad.
        flush();
        // Corners are expected in the order top left, top right, bottom right, bottom left of the
        // image; another order turns or mirrors it.
        static constexpr SDL_FPoint UV[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = {pts[static_cast<std::size_t>(i)], color, UV[i]};
        static constexpr int IDX[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, t, v, 4, IDX, 6);
        return;
      }
      case DrawCommand::Kind::Text: {
        if (c.points.empty() || c.text.empty() || color.a == 0) return;
        // Whole pixel sizes, so a slowly zooming camera reuses fonts and cached texts between
        // steps. A size that rounds to 0 draws nothing.
        float size = std::round(clampFinite(c.textSize * scale, static_cast<float>(MAX_FONT_PIXELS)));
        if (size < 1.0f) return;
        int pixels = static_cast<int>(size);
        const CachedText* t = text(c.text, pixels, c.align);
        if (!t) return;
        flush();
        SDL_FPoint at = toPixels(c.points[0]);
        float x = at.x;
        // The point is the top of the text and its left, middle or right by alignment: at x 200 a
        // text 80 wide starts at 200, 160 or 120.
        if (c.align == TextAlign::Center) x -= static_cast<float>(t->width) * 0.5f;
        if (c.align == TextAlign::Right) x -= static_cast<float>(t->width);
        // Whole pixel positions keep the glyphs sharp, as the texture is copied at its own size.
        SDL_FRect dst{std::round(x), std::round(at.y), static_cast<float>(t->width), static_cast<float>(t->height)};
        // The tint stays on the cached texture, which commands of other colours share, so it is
        // set before each copy.
        SDL_SetTextureColorMod(t->texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(t->texture, color.a);
        SDL_RenderCopyF(renderer, t->texture, nullptr, &dst);
        return;
      }
    }
  }
};

SdlCanvas::SdlCanvas(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>()) {
  impl_->renderer = renderer;
  // A failure here leaves the canvas usable: font() then returns null and only texts are missing.
  impl_->ttfReady = TTF_Init() == 0;
  if (!impl_->ttfReady)
    log::warning(std::string("text rendering unavailable (") + TTF_GetError() + "); text is not drawn");
}

SdlCanvas::~SdlCanvas() = default;

Vec2 SdlCanvas::outputSize() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

std::size_t SdlCanvas::cachedTextCount() const { return impl_->texts.size(); }

void SdlCanvas::draw(const DrawList& list, const CameraView& view, TextureTable& textures) {
  Impl& d = *impl_;
  ++d.frame;
  CameraView v = view;
  // Replaces the size the caller's view carried with that of the surface being drawn to.
  v.screenSize = outputSize();

  SDL_RenderSetClipRect(d.renderer, nullptr);
  // Reset along with the renderer's clip, so the first setClip() compares against the true state.
  d.clipOn = false;
  SDL_Color bg = toSdl(v.background);
  SDL_SetRenderDrawBlendMode(d.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(d.renderer, bg.r, bg.g, bg.b, bg.a);
  SDL_RenderClear(d.renderer);
  SDL_SetRenderDrawBlendMode(d.renderer, SDL_BLENDMODE_BLEND);

  for (const DrawCommand* c : list.sorted()) d.drawCommand(*c, v, textures);
  // The last shapes are still waiting and need their own clip, so this comes before the clip is
  // lifted.
  d.flush();
  SDL_RenderSetClipRect(d.renderer, nullptr);
  d.clipOn = false;
  d.evictIdleTexts();
}

Result SdlCanvas::saveScreenshot(const std::string& file) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(impl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0)
    return Result::failure("cannot save screenshot " + file + ": no drawing surface (" + SDL_GetError() + ")");
  PixelImage image(w, h);
  // RGBA32 means the byte order r, g, b, a on any machine, matching PixelImage; w * 4 is the row
  // length of its tightly packed pixels. Call this after draw() and before presenting, as SDL does
  // not keep the back buffer's content past a present.
  if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4) != 0)
    return Result::failure("cannot save screenshot " + file + ": reading pixels failed (" + SDL_GetError() + ")");
  // Written whole or not at all (see writeOutputFile).
  return writePng(image, file);
}

}  // namespace eng
