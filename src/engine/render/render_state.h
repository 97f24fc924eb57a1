#pragma once
// The drawing state of a world: its textures, shared materials, cameras and screen size, and the draw
// list collected each frame from every active, enabled Drawable component (and from draw hooks).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/world_system.h"
#include "engine/render/camera_view.h"
#include "engine/render/draw_list.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"

namespace eng {

class Camera;

class RenderState : public WorldSystem {
 public:
  explicit RenderState(World& world);
  ~RenderState() override;

  // Textures ---------------------------------------------------------------------------------------
  /// The id of a texture by resource path (assets/textures/<path>.png or .jpg, or an absolute file),
  /// adding it to the table on first use. 0 (after logging one line, once per path) when no file fits.
  TextureId texture(std::string_view resourcePath);
  TextureId texture(const Texture& t) { return t.empty() ? 0 : texture(t.path); }
  TextureTable& textures() { return textures_; }
  const TextureTable& textures() const { return textures_; }

  // Materials --------------------------------------------------------------------------------------
  /// The material shared under `name`, made on first request (`created` tells which). The state keeps
  /// it only while some renderer holds it, so a later scene starts from fresh values.
  std::shared_ptr<Material> sharedMaterial(std::string_view name, bool* created = nullptr);

  // Cameras and the screen -------------------------------------------------------------------------
  /// The first enabled camera flagged `isMain`, else the first enabled camera (creation order), else null.
  Camera* mainCamera() const;
  /// The main camera's view on the current screen; without a camera a view of 10 units' height
  /// centred on the origin.
  CameraView mainView() const;
  /// The drawing surface in pixels, as the backend last reported it (1280 x 720 until then).
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 pixels);

  // Drawing ----------------------------------------------------------------------------------------
  /// Rebuilds the frame's draw list: every Drawable component that is enabled and active, in creation
  /// order, then every hook in the order added. Call once per frame after the world's frame.
  const DrawList& collect();
  /// The list of the last collect().
  const DrawList& drawList() const { return list_; }
  /// Raised at the start of each collect(), before anything draws: what places itself only for a
  /// picture (a parallax layer) does it here, so that frames nobody draws pay nothing for it.
  Event<> beforeCollect;
  /// Adds a producer of extra commands (a UI layer, debug drawing). Returns an id for removeDrawHook.
  int addDrawHook(std::function<void(DrawList&)> hook);
  void removeDrawHook(int id);

  /// Called by cameras as they are enabled and disabled.
  void addCamera(Camera& camera);
  void removeCamera(Camera& camera);

 private:
  std::string resolveTextureFile(std::string_view resourcePath) const;

  TextureTable textures_;
  std::unordered_set<std::string> failedTextures_;  // resource paths already reported
  std::unordered_map<std::string, std::weak_ptr<Material>> materials_;
  std::vector<Camera*> cameras_;  // enabled cameras, creation order
  Vec2 screenSize_{1280.0f, 720.0f};
  DrawList list_;
  Event<DrawList&> hooks_;
};

}  // namespace eng
