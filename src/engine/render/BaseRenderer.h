#pragma once
// What every renderer shares (meshes, lines, particles): the enabled flag (a disabled renderer draws
// nothing and keeps its state, which is how characters hide), the layer it draws on (its object's,
// matched against each camera's culling mask) and an ordered list of materials.
//
// A mesh is drawn once per material, in list order, so a second material lays a tint or a faded
// coat over the first. Lines and particles multiply their own colours by the first material's colour.
// Every renderer starts with one white material; with an empty list it draws nothing. Swapping materials is
// cheap and lossless: SetMaterials keeps nothing of the old list, so a caller that wants to put the old look
// back keeps the list it read (materials()) and sets it again later.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class BaseRenderer : public Component {
 public:
  void VisitFields(FieldVisitor& v) override;

  // The layer this renderer draws on: its object's.
  int layer() const;

  const std::vector<Material>& materials() const { return materials_; }
  void SetMaterials(std::vector<Material> materials) { materials_ = std::move(materials); }
  int materialCount() const { return static_cast<int>(materials_.size()); }
  // The first material; a renderer without any gets one (white) on first use.
  Material& material();
  const Material& material() const;
  // Replaces the first material (adds it to an empty list).
  void SetMaterial(const Material& m);
  // Out-of-range indices are ignored.
  void SetMaterial(int index, const Material& m);

 protected:
  BaseRenderer() : materials_(1) {}

 private:
  std::vector<Material> materials_;
};

}  // namespace engine
