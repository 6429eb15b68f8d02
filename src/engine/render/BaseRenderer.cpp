/*
 * Gives renderers their object's layer and access to their materials, where an empty list or a bad
 * index is handled without failing.
 */
#include "engine/render/BaseRenderer.h"

#include "engine/core/GameObject.h"

namespace engine {

void BaseRenderer::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  Visit(v, "materials", materials_);
}

int BaseRenderer::layer() const {
  return gameObject().layer();
}

Material& BaseRenderer::material() {
  // The returned reference is good only until the list is replaced.
  if (materials_.empty()) materials_.emplace_back();
  return materials_.front();
}

const Material& BaseRenderer::material() const {
  // A const renderer can't grow its list, so empty ones share this default.
  static const Material none;
  return materials_.empty() ? none : materials_.front();
}

void BaseRenderer::SetMaterial(const Material& m) {
  if (materials_.empty())
    materials_.push_back(m);
  else
    materials_.front() = m;
}

void BaseRenderer::SetMaterial(int index, const Material& m) {
  if (index >= 0 && index < materialCount()) materials_[static_cast<size_t>(index)] = m;
}

}  // namespace engine
