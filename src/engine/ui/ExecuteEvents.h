#pragma once
// Finding and calling UI handlers on objects: a handler interface is looked for on the object and then
// up its ancestors; on the object found, every enabled component implementing it is called in
// component order. A handler that throws is logged and does not stop the others.
#include <exception>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

template <typename I>
bool HasHandler(const GameObject& o) {
  if (!o.activeInHierarchy() || o.destroying()) return false;
  for (auto& c : o.components())
    if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
  return false;
}

// The object, or its nearest ancestor, that handles I; nullptr when none does.
template <typename I>
GameObject* FindHandler(GameObject* o) {
  for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
    if (HasHandler<I>(*o)) return o;
  return nullptr;
}

// Calls fn on every handler of I on `o` itself; true when there was one.
template <typename I, typename Fn>
bool ExecuteOn(GameObject* o, Fn&& fn) {
  if (!o || !HasHandler<I>(*o)) return false;
  std::vector<Ref<Component>> targets;
  for (auto& c : o->components())
    if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  for (auto& ref : targets) {
    Component* c = ref.Get();
    if (!c || !c->isActiveAndEnabled()) continue;
    try {
      fn(*dynamic_cast<I*>(c));
    } catch (const std::exception& e) {
      Log::Error("[EventSystem] {} on {} failed: {}", c->TypeName(), o->name(), e.what());
    } catch (...) {
      Log::Error("[EventSystem] {} on {} failed", c->TypeName(), o->name());
    }
  }
  return true;
}

// Finds the handler up from `o` and calls it; answers the object that handled it.
template <typename I, typename Fn>
GameObject* ExecuteHierarchy(GameObject* o, Fn&& fn) {
  GameObject* h = FindHandler<I>(o);
  if (h) ExecuteOn<I>(h, fn);
  return h;
}

}  // namespace engine
