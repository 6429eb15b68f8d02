/*
 * Tracks which characters stand in the foliage and switches materials and hiding to suit the local
 * player's view. Trigger events update the list of characters and the flag for the local one;
 * UpdateHiding then applies that flag to the others in the list. Nothing runs per frame, so what
 * is shown changes only on an enter or an exit.
 */
#include "game/match/HideArea.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/BaseRenderer.h"
#include "game/character/CharacterEntity.h"
#include "game/match/PickupEntity.h"

namespace game {

void HideAreaRendererMaterials::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, renderer);
  ARENA_FIELD(v, outsideMaterials);
  ARENA_FIELD(v, insideMaterials);
}

void HideArea::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, rendererAndMaterials);
}

void HideArea::Awake() {
  for (auto* collider : gameObject().GetComponents<engine::Collider>()) collider->isTrigger = true;
  gameObject().SetLayer(PickupEntity::PICKUP_LAYER);
  world().Service<engine::PhysicsWorld>().IgnoreLayerCollision(PickupEntity::PICKUP_LAYER,
                                                               PickupEntity::PICKUP_LAYER, true);
  for (auto& entry : rendererAndMaterials) {
    // Without an authored outside look the foliage keeps its own, so leaving restores it exactly.
    if (entry.outsideMaterials.empty() && entry.renderer)
      entry.outsideMaterials = entry.renderer->materials();
  }
  // This must follow the loop above, or a renderer without authored outside materials would be
  // given an empty list.
  ApplyMaterials(false);
}

std::vector<CharacterEntity*> HideArea::insideCharacters() const {
  std::vector<CharacterEntity*> out;
  for (const auto& c : insideCharacters_)
    if (c) out.push_back(c.Get());
  return out;
}

CharacterEntity* HideArea::CharacterOf(engine::Collider& other) {
  // The layer is read from the collider's own object, but the character is searched for up through
  // its parents, so a collider on a child object still counts for its character.
  if (other.gameObject().layer() == PickupEntity::PICKUP_LAYER) return nullptr;
  return other.gameObject().GetComponentInParent<CharacterEntity>();
}

void HideArea::ApplyMaterials(bool inside) {
  for (auto& entry : rendererAndMaterials)
    if (entry.renderer) entry.renderer->SetMaterials(inside ? entry.insideMaterials : entry.outsideMaterials);
}

void HideArea::UpdateHiding() {
  const BaseNetworkGameCharacter* local = BaseNetworkGameCharacter::Local();
  // The whole list is redone each time because the local player's move changes everyone: two
  // others hidden inside are both shown once it enters. The local character itself is skipped.
  for (const auto& c : insideCharacters_)
    if (c && c.Get() != local) c->SetIsHidding(!isMineCharacterInside_);
}

void HideArea::OnTriggerEnter(engine::Collider& other) {
  CharacterEntity* character = CharacterOf(other);
  if (!character) return;
  // A character with several colliders can enter more than once, yet is listed once.
  const bool known = std::any_of(insideCharacters_.begin(), insideCharacters_.end(),
                                 [&](const engine::Ref<CharacterEntity>& c) { return c.Get() == character; });
  if (!known) insideCharacters_.emplace_back(character);
  if (character == BaseNetworkGameCharacter::Local()) {
    isMineCharacterInside_ = true;
    ApplyMaterials(true);
  }
  UpdateHiding();
}

void HideArea::OnTriggerExit(engine::Collider& other) {
  CharacterEntity* character = CharacterOf(other);
  if (!character) return;
  // References to destroyed characters are cleared out in the same pass.
  std::erase_if(insideCharacters_,
                [&](const engine::Ref<CharacterEntity>& c) { return !c || c.Get() == character; });
  if (character == BaseNetworkGameCharacter::Local()) {
    isMineCharacterInside_ = false;
    ApplyMaterials(false);
  }
  UpdateHiding();
  // The leaver is already off the list, so UpdateHiding no longer reaches it and it has to be
  // shown here.
  character->SetIsHidding(false);
}

ARENA_REGISTER_COMPONENT(HideArea);

}  // namespace game
