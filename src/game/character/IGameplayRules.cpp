/*
 * Stores one rules pointer per World as a World service. Register fills the entry, Find reads it
 * and Unregister clears it. The owner reference guards the raw pointer, so Find answers nullptr
 * once the owner is gone.
 */
#include "game/character/IGameplayRules.h"

#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace game {

namespace {
// The registered rules of one World.
struct RegisteredRules {
  engine::Ref<engine::Component> owner;
  IGameplayRules* rules = nullptr;
};
}  // namespace

IGameplayRules* IGameplayRules::Find(engine::World& world) {
  RegisteredRules* r = world.FindService<RegisteredRules>();
  return r && r->owner ? r->rules : nullptr;
}

void IGameplayRules::Register(engine::World& world, engine::Component& owner, IGameplayRules& rules) {
  RegisteredRules& r = world.Service<RegisteredRules>();
  r.owner = &owner;
  r.rules = &rules;
}

void IGameplayRules::Unregister(engine::World& world, const engine::Component& owner) {
  RegisteredRules* r = world.FindService<RegisteredRules>();
  // Only the current owner may clear the entry, so a replaced manager that unregisters late leaves
  // its successor registered.
  if (r && r->owner.Get() == &owner) {
    r->owner.Reset();
    r->rules = nullptr;
  }
}

}  // namespace game
