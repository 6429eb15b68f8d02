#pragma once
// EffectEntity: a short-lived look and sound (spawn flash, muzzle flash, hit spark, explosion) on an
// effect template. When it starts it plays every particle system and sound source of its hierarchy
// and destroys itself `lifeTime` seconds later. Effects are local to each member, never networked.
#include "engine/content/TemplateRef.h"
#include "engine/core/Component.h"

namespace game {

class EffectEntity : public engine::Component {
 public:
  float lifeTime = 1;                   // seconds from start to destruction
  bool spawnRelateToTransform = false;  // follows the object it was played at

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;

  // Plays a copy of the template at the object's position and rotation (attached to it when the
  // template says so); nothing for an empty template or a missing object. Answers the copy or nullptr.
  static EffectEntity* PlayEffect(const engine::TemplateRef<EffectEntity>& effect, engine::GameObject* at);
  // Plays a copy at a point of the current World, attached to nothing (where something ended).
  static EffectEntity* PlayEffect(const engine::TemplateRef<EffectEntity>& effect,
                                  const engine::Vec3& position, const engine::Quat& rotation);
};

}  // namespace game
