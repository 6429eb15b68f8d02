#pragma once
// Single instances. A long-lived manager claims the instance slot of its World in Awake; a duplicate
// (say, from loading the menu scene again) destroys its own object and must stop there:
//
//   void Awake() override { if (!engine::ClaimSingleInstance(this)) return; ... }
//   static GameInstance* Singleton() { return engine::Instance<GameInstance>(); }
#include "engine/core/World.h"

namespace engine {

// The current World's instance of T, or nullptr.
template <typename T>
T* Instance() {
  World* w = World::Current();
  return w ? w->Instance<T>() : nullptr;
}

template <typename T>
bool ClaimSingleInstance(T* self) {
  return self->world().ClaimInstance(typeid(T), self);
}

// Keeps the component's root object across scene loads.
inline void DontDestroyOnLoad(Component* self) {
  self->world().DontDestroyOnLoad(&self->gameObject());
}

}  // namespace engine
