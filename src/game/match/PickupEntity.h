#pragma once
// PickupEntity: a weapon or ammunition lying on the map, made and replaced by the gameplay manager on
// the master client as a room object, so every member holds a copy. Its collider becomes a trigger on
// layer 4 (which ignores layer 4, so pickups, power-ups and hiding areas never react to each other).
//
// Touching (every member runs the same handlers): the master client gives an ammunition pickup at once,
// and a weapon pickup at once when the gameplay manager's autoPickup is on or the character is a bot;
// otherwise the local player's own character lists the weapon pickup in its PickableEntities while it
// stands in it, and the player asks for it with the pickup control (the character's pickup request).
//
// Giving (Pickup, master client only) works only for a character the master client itself sees
// touching the pickup, so a request naming a pickup elsewhere on the map is refused. A taken pickup is
// destroyed over the network and, with respawnPickedupItems on, replaced at once by one of the same
// templateName at a new random pickup position.
//
// What a template author sets: `type` (Weapon or Ammo), `weaponData`, `ammoAmount` and `WeaponSlot`
// (ammunition only: -1 for weaponData alone, 0 or more for whatever weapon sits in that equip
// position), plus a collider (any shape) and the look. The template needs a NetworkView.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/network/NetworkCallbacks.h"
#include "game/character/IPickable.h"

namespace engine {
class NetworkView;
}

namespace game {

class CharacterEntity;
class WeaponData;

ARENA_ENUM(PickupType, Weapon, Ammo)

class PickupEntity : public engine::NetworkCallbacks, public IPickable {
 public:
  // The layer of pickups, power-ups and hiding areas.
  static constexpr int PICKUP_LAYER = 4;
  // Seconds between being taken and being removed (kept for authored timing).
  static constexpr float DestroyDelay = 1.0f;

  PickupType type = PickupType::Weapon;
  engine::AssetRef<WeaponData> weaponData;
  int32_t ammoAmount = 0;
  int32_t WeaponSlot = -1;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  // Master client: gives the pickup to a character touching it; true when the character took it.
  bool Pickup(CharacterEntity& character) override;
  WeaponData* PickupWeaponData() const override { return weaponData.Get(); }
  int32_t PickupAmmoAmount() const override { return ammoAmount; }

  const std::string& templateName() const { return templateName_; }
  // Master client: stores a changed name and sends it to the others.
  void SetTemplateName(const std::string& value);
  void RpcUpdateTemplateName(std::string value);

  bool isDead() const { return isDead_; }
  // Whether the pickup is in this character's reach as this member sees it.
  bool IsTouching(const CharacterEntity& character) const;

 private:
  bool IsMasterClient() const;
  engine::NetworkView* networkView() const;
  // The living character of a collider that is not on the pickup layer, or nullptr.
  CharacterEntity* LivingCharacterOf(engine::Collider& other) const;

  std::string templateName_;
  bool isDead_ = false;
  std::vector<engine::Ref<CharacterEntity>> touching_;
};

}  // namespace game
