#pragma once
// Draws a primitive mesh (or a mesh set from code) at its object's transform, once per material (see
// BaseRenderer). Disabling the component hides just this mesh.
#include <memory>

#include "engine/physics/Bounds.h"
#include "engine/render/BaseRenderer.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public BaseRenderer {
 public:
  PrimitiveType primitive = PrimitiveType::Box;
  // Replaces the primitive when set.
  std::shared_ptr<const Mesh> mesh;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  std::shared_ptr<const Mesh> sharedMesh() const { return mesh ? mesh : Mesh::Primitive(primitive); }
  // The world-space box around the mesh as placed now.
  Bounds bounds() const;
};

}  // namespace engine
