#pragma once
// Draws a primitive mesh (or a mesh set from code) at its object's transform with a material.
// Disabling the component hides just this mesh.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  PrimitiveType primitive = PrimitiveType::Box;
  Material material;
  // Replaces the primitive when set.
  std::shared_ptr<const Mesh> mesh;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  std::shared_ptr<const Mesh> sharedMesh() const { return mesh ? mesh : Mesh::Primitive(primitive); }
};

}  // namespace engine
