/*
 * Turns an effect template into a playing copy in the World. PlayEffect instantiates the copy,
 * attaches it when the template asks for that and activates it. Its Start then sets off particles
 * and sounds and schedules its own destruction, so callers need not clean up.
 */
#include "game/character/EffectEntity.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"

namespace game {

void EffectEntity::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, lifeTime);
  ARENA_FIELD(v, spawnRelateToTransform);
}

void EffectEntity::Start() {
  for (auto* particles : gameObject().GetComponentsInChildren<engine::ParticleSystem>()) particles->Play();
  for (auto* source : gameObject().GetComponentsInChildren<engine::AudioSource>()) source->Play();
  // A negative lifeTime is passed on as a delay of 0.
  world().Destroy(&gameObject(), lifeTime > 0 ? lifeTime : 0);
}

EffectEntity* EffectEntity::PlayEffect(const engine::TemplateRef<EffectEntity>& effect,
                                       engine::GameObject* at) {
  if (effect.empty() || !at) return nullptr;
  engine::World& w = at->world();
  EffectEntity* copy = effect.Instantiate(w, at->transform().position(), at->transform().rotation());
  if (!copy) return nullptr;
  if (copy->spawnRelateToTransform) copy->transform().SetParent(&at->transform(), true);
  // Activation comes last, when the copy is already placed and, if asked for, attached.
  copy->gameObject().SetActive(true);
  return copy;
}

EffectEntity* EffectEntity::PlayEffect(const engine::TemplateRef<EffectEntity>& effect,
                                       const engine::Vec3& position, const engine::Quat& rotation) {
  // No object supplies a World here, so the current one is used; without one nothing plays.
  engine::World* w = engine::World::Current();
  if (effect.empty() || !w) return nullptr;
  EffectEntity* copy = effect.Instantiate(*w, position, rotation);
  if (copy) copy->gameObject().SetActive(true);
  return copy;
}

ARENA_REGISTER_COMPONENT(EffectEntity);

}  // namespace game
