#pragma once
// An opacity group: multiplies the opacity of everything below it, and can make its tree ignore the
// pointer (blocksRaycasts false: its elements are never hit) or stop its controls from reacting
// (interactable false). Groups multiply up the tree until one that ignores its parents.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  void VisitFields(FieldVisitor& v) override;

  // What the groups on `object` and above it give: opacity, whether it can be hit and whether its
  // controls react.
  static float EffectiveAlpha(const GameObject& object);
  static bool BlocksRaycasts(const GameObject& object);
  static bool Interactable(const GameObject& object);
};

}  // namespace engine
