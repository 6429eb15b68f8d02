#pragma once
// A flat strip through a list of points that always faces the camera (aiming lasers, trails).
#include <vector>

#include "engine/core/Fields.h"
#include "engine/render/BaseRenderer.h"

namespace engine {

class LineRenderer : public BaseRenderer {
 public:
  std::vector<Vec3> positions;
  bool useWorldSpace = true;  // false: positions are in the object's local space
  float startWidth = 0.05f;
  float endWidth = 0.05f;
  Color startColor = Color::White();
  Color endColor = Color::White();

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int count) { positions.resize(count < 0 ? 0 : static_cast<size_t>(count), Vec3(0)); }
  // Out-of-range indices are ignored.
  void SetPosition(int index, const Vec3& p) {
    if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = p;
  }
  // The points in world space.
  std::vector<Vec3> WorldPositions() const;
};

}  // namespace engine
