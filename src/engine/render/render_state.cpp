/*
 * Turns resource paths into texture ids, shares materials by name, tracks the enabled cameras and
 * builds the draw list. Textures and materials are looked up in tables first and made on a miss,
 * while collect clears the list and refills it from components and hooks. Cameras are held as
 * plain pointers, so each must be removed before it is destroyed.
 */
#include "engine/render/render_state.h"

#include <algorithm>
#include <filesystem>

#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace eng {

namespace {
const SystemRegistration<RenderState> registration(SystemRank::RENDER);
}  // namespace

// The result is dereferenced unchecked, so the world must hold a RenderState.
RenderState& World::render() { return *findSystem<RenderState>(); }

RenderState::RenderState(World& world) : WorldSystem(world) {}
RenderState::~RenderState() = default;

// Textures ---------------------------------------------------------------------------------------------

std::string RenderState::resolveTextureFile(std::string_view resourcePath) const {
  namespace fs = std::filesystem;
  // Passing an error code makes a failed file query count as "not a file" instead of throwing.
  std::error_code ec;
  fs::path direct(resourcePath);
  if (direct.is_absolute()) return fs::is_regular_file(direct, ec) ? direct.string() : std::string();
  // The first extension that exists wins, so a .png hides a .jpg of the same name. Absolute paths,
  // handled above, must already carry their extension.
  for (const char* ext : {".png", ".jpg", ".bmp"}) {
    auto file = world().resources().filePath("textures", resourcePath, ext);
    if (file && fs::is_regular_file(*file, ec)) return *file;
  }
  return {};
}

TextureId RenderState::texture(std::string_view resourcePath) {
  if (resourcePath.empty()) return 0;
  if (TextureId id = textures_.find(resourcePath)) return id;
  std::string key(resourcePath);
  if (failedTextures_.count(key)) return 0;
  std::string file = resolveTextureFile(resourcePath);
  if (file.empty()) {
    log::warning("texture \"" + key + "\" not found under " + world().resources().assetsDir() +
                 "/textures; drawing flat colour instead");
    // Remembering the miss spares later calls the disk search and a repeated warning. It also
    // means a file added afterwards is not picked up by this state.
    failedTextures_.insert(std::move(key));
    return 0;
  }
  return textures_.add(resourcePath, std::move(file));
}

// Materials --------------------------------------------------------------------------------------------

std::shared_ptr<Material> RenderState::sharedMaterial(std::string_view name, bool* created) {
  std::string key(name);
  // Indexing adds an empty entry for a new name, whose lock gives null just as an expired one
  // does, so both cases lead to a fresh material.
  if (auto existing = materials_[key].lock()) {
    if (created) *created = false;
    return existing;
  }
  auto fresh = std::make_shared<Material>();
  fresh->name = key;
  // Stored weakly: the caller has to keep the returned pointer, or the next request makes a new
  // material.
  materials_[key] = fresh;
  if (created) *created = true;
  return fresh;
}

// Cameras ----------------------------------------------------------------------------------------------

void RenderState::addCamera(Camera& camera) {
  if (std::find(cameras_.begin(), cameras_.end(), &camera) != cameras_.end()) return;
  // Inserting by serial restores creation order when a camera is enabled again: serial 5 goes
  // between 3 and 9 rather than at the end.
  auto at = std::upper_bound(cameras_.begin(), cameras_.end(), &camera,
                             [](const Camera* a, const Camera* b) { return a->serial() < b->serial(); });
  cameras_.insert(at, &camera);
}

void RenderState::removeCamera(Camera& camera) { std::erase(cameras_, &camera); }

Camera* RenderState::mainCamera() const {
  for (Camera* c : cameras_)
    if (c->isMain) return c;
  return cameras_.empty() ? nullptr : cameras_.front();
}

CameraView RenderState::mainView() const {
  if (Camera* c = mainCamera()) return c->view(screenSize_);
  CameraView v;
  v.screenSize = screenSize_;
  return v;
}

void RenderState::setScreenSize(Vec2 pixels) {
  // A surface under one pixel on either side is ignored whole, leaving the last usable size in
  // place.
  if (pixels.x >= 1.0f && pixels.y >= 1.0f) screenSize_ = pixels;
}

// Drawing ----------------------------------------------------------------------------------------------

const DrawList& RenderState::collect() {
  list_.clear();
  // Must come before the draw loop, so layers have moved by the time anything reads their
  // transforms. Hooks run last, which puts their commands after those of the components.
  beforeCollect.invoke();
  for (Drawable* d : world().findAll<Drawable>()) d->draw(list_);
  hooks_.invoke(list_);
  return list_;
}

int RenderState::addDrawHook(std::function<void(DrawList&)> hook) { return hooks_.addListener(std::move(hook)); }

void RenderState::removeDrawHook(int id) { hooks_.removeListener(id); }

}  // namespace eng
