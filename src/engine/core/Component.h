#pragma once
// Component: behaviour attached to a GameObject. Override the hooks you need; the World calls them
// on the main thread in this frame order (creation order between components):
//
//   Awake         once, when the object is first active in the hierarchy (at creation if it is)
//   OnEnable      after Awake, and every time the component becomes enabled on an active object
//   Start         once, before the component's first FixedUpdate/Update/LateUpdate, for components
//                 created mid-frame too (at the next of those phases)
//   per frame:    FixedUpdate + physics callbacks for each fixed step the clock owes (0.02 s), then
//                 Update, then routines, then LateUpdate, then end-of-frame routines, then destroys
//   OnDisable     when the component or its object stops being enabled/active, and before OnDestroy
//   OnDestroy     at the end of the frame in which it (or its object) was destroyed, if it had awoken
//
// A deactivated object's components get no hooks and their routines stop. Hooks never throw out of
// the frame: an exception is logged with the component's type and the hook's name.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class FieldVisitor;
struct Collision;
class Collider;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Authored fields of the component (loading, cloning, defaults, validation). Overrides call the
  // base first, then visit their own fields with ARENA_FIELD.
  virtual void VisitFields(FieldVisitor&) {}
  // The registered type name (for content and error messages).
  std::string_view TypeName() const;

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle handle) const;

  // Shortcuts to the object's component lookups.
  template <typename T>
  T* GetComponent() const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Physics callbacks, during the fixed step after FixedUpdate; `other` is the other object's collider.
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  // Application notices: the app is quitting (before the runtime is torn down); paused or resumed.
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // The hooks a class overrides, one bit each: the World calls only those, so the many components
  // that need no frame (colliders, bodies, markers) cost nothing each frame, and the physics skips
  // the contact callbacks of objects none of whose components listens. Worked out from the static
  // type where a component is made (AddComponent, the type registry); a hook that is not accessible
  // from here counts as overridden, and a component made any other way counts as overriding all.
  static constexpr uint8_t FIXED_UPDATE_HOOK = 1, UPDATE_HOOK = 2, LATE_UPDATE_HOOK = 4;
  static constexpr uint8_t ALL_FRAME_HOOKS = FIXED_UPDATE_HOOK | UPDATE_HOOK | LATE_UPDATE_HOOK;
  // Any of OnTriggerEnter/Stay/Exit; any of OnCollisionEnter/Stay/Exit.
  static constexpr uint8_t TRIGGER_HOOKS = 8, COLLISION_HOOKS = 16;
  static constexpr uint8_t ALL_HOOKS = ALL_FRAME_HOOKS | TRIGGER_HOOKS | COLLISION_HOOKS;
  template <typename T>
  static constexpr uint8_t HooksOf();
  // The frame hooks alone (FixedUpdate, Update, LateUpdate) of HooksOf.
  template <typename T>
  static constexpr uint8_t FrameHooksOf() {
    return HooksOf<T>() & ALL_FRAME_HOOKS;
  }
  uint8_t hooks() const { return hooks_; }

 private:
  friend class GameObject;
  friend class World;
  friend class TypeRegistry;
  uint8_t hooks_ = ALL_HOOKS;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledNotified_ = false;  // OnEnable delivered and not yet undone by OnDisable
  bool destroying_ = false;
  bool queuedStart_ = false;
  size_t slot_ = 0;  // index in the World's creation-order list
};

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {

// True when T or a class between it and Component declares Hook, or when the hook cannot be named
// from here; false when T's Hook is still Component's. (A member name cannot be a template argument.)
#define ARENA_OVERRIDES_HOOK(T, Hook, Signature)             \
  [] {                                                       \
    if constexpr (requires { &T::Hook; })                    \
      return !std::is_same_v<decltype(&T::Hook), Signature>; \
    else                                                     \
      return true;                                           \
  }()

template <typename T>
constexpr uint8_t Component::HooksOf() {
  using Frame = void (Component::*)();
  using Trigger = void (Component::*)(Collider&);
  using Contact = void (Component::*)(const Collision&);
  uint8_t hooks = 0;
  if (ARENA_OVERRIDES_HOOK(T, FixedUpdate, Frame)) hooks |= FIXED_UPDATE_HOOK;
  if (ARENA_OVERRIDES_HOOK(T, Update, Frame)) hooks |= UPDATE_HOOK;
  if (ARENA_OVERRIDES_HOOK(T, LateUpdate, Frame)) hooks |= LATE_UPDATE_HOOK;
  if (ARENA_OVERRIDES_HOOK(T, OnTriggerEnter, Trigger) || ARENA_OVERRIDES_HOOK(T, OnTriggerStay, Trigger) ||
      ARENA_OVERRIDES_HOOK(T, OnTriggerExit, Trigger))
    hooks |= TRIGGER_HOOKS;
  if (ARENA_OVERRIDES_HOOK(T, OnCollisionEnter, Contact) ||
      ARENA_OVERRIDES_HOOK(T, OnCollisionStay, Contact) || ARENA_OVERRIDES_HOOK(T, OnCollisionExit, Contact))
    hooks |= COLLISION_HOOKS;
  return hooks;
}
#undef ARENA_OVERRIDES_HOOK
template <typename T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
}  // namespace engine
