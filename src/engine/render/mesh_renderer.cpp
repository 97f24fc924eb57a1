/*
 * Draws one world-space quad per renderer through a Material that is looked up lazily. awake() and
 * draw() both go through sharedMaterial(), which joins or makes the material once and then returns
 * the cached pointer. The fields texture and color only seed a newly made material, so later
 * changes to them don't reach the screen; change the material instead.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/render_state.h"
#include "engine/render/shape_outline.h"

namespace eng {

namespace {

const ComponentRegistration<MeshRenderer> registration("MeshRenderer", [](TypeBuilder<MeshRenderer>& type) {
  type.field("material", &MeshRenderer::materialName)
      .field("texture", &MeshRenderer::texture)
      .field("color", &MeshRenderer::color)
      .field("size", &MeshRenderer::size)
      .field("offset", &MeshRenderer::offset)
      .field("sortingOrder", &MeshRenderer::sortingOrder);
});

}  // namespace

void MeshRenderer::awake() { sharedMaterial(); }

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
  if (material_) return material_;
  // Stays true on the private path, so a private material is seeded too; only joining a living
  // named one clears it.
  bool created = true;
  RenderState* rs = world().findSystem<RenderState>();
  if (!materialName.empty() && rs)
    material_ = rs->sharedMaterial(materialName, &created);
  else
    material_ = std::make_shared<Material>();
  if (created) {
    material_->mainTexture = texture;
    material_->color = color;
  }
  return material_;
}

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> material) {
  if (material) material_ = std::move(material);
}

void MeshRenderer::draw(DrawList& list) const {
  const Material& m = *sharedMaterial();
  // The corners come back top left, top right, bottom right, bottom left, which matches the uv
  // order quad() expects.
  std::vector<Vec2> c = boxOutline(size, offset);
  for (Vec2& p : c) p = transform().toWorld(p);
  list.quad(DrawSpace::World, c[0], c[1], c[2], c[3], world().render().texture(m.mainTexture), m.color, sortingOrder);
}

}  // namespace eng
