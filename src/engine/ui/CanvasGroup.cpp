/*
 * Folds the settings of the enabled groups on an object and its ancestors into one answer:
 * opacities multiply, each clamped to 0..1 first, and the flags are and-ed. Where no group is
 * found the answer stays 1 or true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ARENA_REGISTER_COMPONENT(CanvasGroup);

void CanvasGroup::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, alpha);
  ARENA_FIELD(v, interactable);
  ARENA_FIELD(v, blocksRaycasts);
  ARENA_FIELD(v, ignoreParentGroups);
}

namespace {
template <typename Fn>
void ForEachGroup(const GameObject& object, Fn fn) {
  for (const GameObject* o = &object; o;
       o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
    bool stop = false;
    for (auto* g : o->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      fn(*g);
      // Stops the climb only after the other groups on this same object have been applied; a
      // disabled group is skipped above and so cannot stop it.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) return;
  }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject& object) {
  float a = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) { a *= Clamp01(g.alpha); });
  return a;
}

bool CanvasGroup::BlocksRaycasts(const GameObject& object) {
  bool b = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { b = b && g.blocksRaycasts; });
  return b;
}

bool CanvasGroup::Interactable(const GameObject& object) {
  bool b = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { b = b && g.interactable; });
  return b;
}

}  // namespace engine
