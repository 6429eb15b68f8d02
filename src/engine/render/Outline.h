#pragma once
// A highlight drawn around a list of mesh renderers (the local player's character): a rim of
// `outlineColor`, `outlineWidth` pixels wide, around their silhouettes, seen whatever the camera's
// distance. It is an inverted hull: each listed mesh is drawn again, grown by the width around its
// centre and showing only its far side, after the scene's solid surfaces, so the rim shows where the
// grown mesh sticks out past the model while the model itself covers the rest.
//
// With no renderers authored, the outline takes every mesh renderer of its object's hierarchy when it
// wakes. After the model changes (a new body, head or weapon) call RefreshRenderers(), typically with
// the outline switched off and on around it. Renderers that are disabled or inactive (a hidden
// character) get no rim, and destroyed ones drop out of the list by themselves. Without graphics
// (headless, tests) nothing is drawn; the list is kept the same.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {

class MeshRenderer;

class Outline : public Component {
 public:
  Color outlineColor{1, 0.84f, 0.2f, 1};
  float outlineWidth = 3;  // pixels
  std::vector<Ref<MeshRenderer>> renderers;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Takes the list again: every mesh renderer of this object and its children, inactive ones too (so
  // a part shown later is outlined as soon as it shows).
  void RefreshRenderers();
  // The listed renderers that would get a rim now (alive, enabled, active).
  std::vector<MeshRenderer*> drawnRenderers() const;
};

}  // namespace engine
