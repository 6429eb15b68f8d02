#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Canvas);

void Canvas::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, sortingOrder);
  ARENA_FIELD(v, referenceResolution);
  ARENA_FIELD(v, matchWidthOrHeight);
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
  world().Service<UISystem>().Add(this);
  // Any UI on screen can be pointed at, by the window or by scripted input.
  world().Service<EventSystem>();
}
void Canvas::OnDisable() {
  world().Service<UISystem>().Remove(this);
}

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (p->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::RootOf(const GameObject& object) {
  Canvas* found = nullptr;
  for (const GameObject* o = &object; o;
       o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
    if (auto* c = o->GetComponent<Canvas>()) found = c;
  return found;
}

Vec2 Canvas::screenSize() const {
  const auto& w = world().Service<Window>();
  return {static_cast<float>(w.width()), static_cast<float>(w.height())};
}

float Canvas::scaleFactor() const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.f;
  const Vec2 s = screenSize();
  if (s.x <= 0 || s.y <= 0) return 1.f;
  const float logW = std::log2(s.x / referenceResolution.x);
  const float logH = std::log2(s.y / referenceResolution.y);
  return std::pow(2.f, Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
}

}  // namespace engine
