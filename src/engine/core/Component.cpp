/*
 * Forwards a component's lookups, enabling and routine calls to its GameObject and World. Both are
 * reached through gameObject_, so it must be set before they are used.
 */
#include "engine/core/Component.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const {
  return gameObject_->transform();
}
World& Component::world() const {
  return gameObject_->world();
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_->activeInHierarchy();
}

// The flag changes before RefreshComponent runs, so the World sees the new state.
void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  world().RefreshComponent(this);
}

std::string_view Component::TypeName() const {
  return TypeRegistry::NameOf(*this);
}

// Only the object's activity counts here: a disabled component on an active object can still start
// routines.
RoutineHandle Component::StartRoutine(Routine routine) {
  if (destroying_ || !gameObject_->activeInHierarchy()) {
    // As the engine promises, a routine of an inactive object does not run.
    return {};
  }
  return world().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  world().routines().Stop(handle);
}
void Component::StopAllRoutines() {
  world().routines().StopAll(this);
}
bool Component::IsRoutineRunning(RoutineHandle handle) const {
  return world().routines().IsRunning(handle);
}

}  // namespace engine
