#pragma once
// A directional light shining along its transform's forward. The renderer uses up to four; with none
// the scene is lit from above-front so that nothing renders black.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class Light : public Component {
 public:
  Color color = Color::White();
  float intensity = 1;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
