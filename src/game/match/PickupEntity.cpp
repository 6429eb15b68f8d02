/*
 * Gives a weapon or ammunition to characters through trigger contact. Enter and exit events keep
 * touching_ up to date on each member, and Pickup consults that list on the master client, so a
 * contact has to be recorded before giving is tried. A weapon that is not given at once is offered
 * through the local character's pickable list and withdrawn on exit, on taking or on destruction.
 * The template name is shared with the other members because the replacement is spawned from it.
 */
#include "game/match/PickupEntity.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/NetworkView.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/character/CharacterEntity.h"
#include "game/character/GameplaySettings.h"
#include "game/character/IGameplayRules.h"
#include "game/data/WeaponData.h"
#include "game/match/GameplayManager.h"
#include "game/network/NetworkViewExt.h"

namespace game {

namespace {
const GameplaySettings& SettingsOf(engine::World& world) {
  IGameplayRules* rules = IGameplayRules::Find(world);
  return rules ? rules->Settings() : GameplaySettings::Defaults();
}

bool IsLocalPlayers(const CharacterEntity& character) {
  return BaseNetworkGameCharacter::Local() == &character;
}
}  // namespace

void PickupEntity::VisitFields(engine::FieldVisitor& v) {
  NetworkCallbacks::VisitFields(v);
  ARENA_FIELD(v, type);
  ARENA_FIELD(v, weaponData);
  ARENA_FIELD_RANGE(v, ammoAmount, 0, INT32_MAX);
  ARENA_FIELD_RANGE(v, WeaponSlot, -1, CharacterEntity::MAX_EQUIPPABLE_WEAPON_AMOUNT - 1);
}

void PickupEntity::Awake() {
  for (auto* collider : gameObject().GetComponents<engine::Collider>()) collider->isTrigger = true;
  gameObject().SetLayer(PICKUP_LAYER);
  world().Service<engine::PhysicsWorld>().IgnoreLayerCollision(PICKUP_LAYER, PICKUP_LAYER, true);
}

void PickupEntity::OnDestroy() {
  NetworkCallbacks::OnDestroy();
  // Pickup runs to its end only on the master client, so this is where the other members drop a
  // taken pickup from their own player's list, which would otherwise still name a destroyed
  // object.
  if (auto* local = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local()))
    local->RemovePickableEntity(this);
}

bool PickupEntity::IsMasterClient() const {
  return engine::NetworkService::Get(world()).IsMasterClient();
}

engine::NetworkView* PickupEntity::networkView() const {
  return GetComponent<engine::NetworkView>();
}

CharacterEntity* PickupEntity::LivingCharacterOf(engine::Collider& other) const {
  engine::GameObject& touched = other.gameObject();
  if (touched.layer() == PICKUP_LAYER) return nullptr;
  // The collider may sit on a child of the character, so the search goes up through the parents.
  CharacterEntity* character = touched.GetComponentInParent<CharacterEntity>();
  if (!character || character->hp() <= 0) return nullptr;
  return character;
}

bool PickupEntity::IsTouching(const CharacterEntity& character) const {
  return std::any_of(touching_.begin(), touching_.end(),
                     [&](const engine::Ref<CharacterEntity>& c) { return c.Get() == &character; });
}

void PickupEntity::OnTriggerEnter(engine::Collider& other) {
  if (isDead_) return;
  CharacterEntity* character = LivingCharacterOf(other);
  if (!character) return;
  // Recorded before Pickup is called, which refuses a character not in the list. The test keeps a
  // character with several colliders from being listed twice.
  if (!IsTouching(*character)) touching_.emplace_back(character);
  const bool autoPickup = SettingsOf(world()).autoPickup;
  if (IsMasterClient() && (type == PickupType::Ammo || autoPickup || character->IsBot())) {
    // After a successful gift the pickup is on its way out and must not be offered below.
    if (Pickup(*character)) return;
  }
  // Each member offers the pickup only to its own player's character, and only a weapon with
  // autoPickup off.
  if (!autoPickup && type != PickupType::Ammo && IsLocalPlayers(*character))
    character->AddPickableEntity(this);
}

void PickupEntity::OnTriggerExit(engine::Collider& other) {
  // Done before the checks below, so that a character who died while standing here is forgotten
  // too. References whose character no longer exists are cleared in the same pass.
  if (CharacterEntity* gone = other.gameObject().GetComponentInParent<CharacterEntity>())
    std::erase_if(touching_, [gone](const engine::Ref<CharacterEntity>& c) { return !c || c.Get() == gone; });
  if (isDead_) return;
  CharacterEntity* character = LivingCharacterOf(other);
  if (!character) return;
  if (!SettingsOf(world()).autoPickup && IsLocalPlayers(*character)) character->RemovePickableEntity(this);
}

bool PickupEntity::Pickup(CharacterEntity& character) {
  if (!IsMasterClient() || isDead_ || character.IsDead()) return false;
  // A request may name any pickup in the world: only one the character stands in is given.
  if (!IsTouching(character)) {
    engine::Log::Warning("[PickupEntity] \"{}\" asked for pickup {} out of its reach", character.playerName(),
                         networkView() ? networkView()->ViewId() : 0);
    return false;
  }
  bool taken = false;
  // Ammunition with WeaponSlot -1 goes by weaponData; with WeaponSlot 1 it goes to equip position
  // 1 and weaponData is not used.
  if (type == PickupType::Weapon)
    taken = character.ServerChangeSelectWeapon(weaponData.Get(), ammoAmount);
  else if (WeaponSlot < 0)
    taken = character.ServerFillWeaponAmmo(weaponData.Get(), ammoAmount);
  else
    taken = character.ServerFillCommonWeaponAmmo(ammoAmount, WeaponSlot);
  // A gift the character does not take leaves the pickup on the map for the next attempt.
  if (!taken) return false;
  // Set before the destruction, so a trigger event or request that still arrives cannot give the
  // same pickup twice.
  isDead_ = true;
  character.RemovePickableEntity(this);
  engine::NetworkService& net = engine::NetworkService::Get(world());
  // A network-created object has to be removed for the whole room; one that was not created that
  // way is removed from this world only.
  if (networkView() && networkView()->IsInstantiated())
    net.Destroy(&gameObject());
  else
    world().Destroy(&gameObject());
  GameplayManager* manager = GameplayManager::Singleton();
  if (manager && manager->respawnPickedupItems) manager->SpawnPickup(templateName_);
  return true;
}

void PickupEntity::SetTemplateName(const std::string& value) {
  // An unchanged name is not sent again.
  if (!IsMasterClient() || value == templateName_) return;
  templateName_ = value;
  if (engine::NetworkService::Get(world()).InRoom())
    OthersRPC(networkView(), &PickupEntity::RpcUpdateTemplateName, value);
}

void PickupEntity::RpcUpdateTemplateName(std::string value) {
  engine::NetworkService& net = engine::NetworkService::Get(world());
  const engine::NetworkPlayer* sender = net.CurrentSender();
  const engine::NetworkPlayer* master = net.MasterClient();
  // A name sent by somebody other than the current master client is ignored; the comparison needs
  // both players to be known.
  if (sender && master && sender->actorNumber != master->actorNumber) return;
  templateName_ = std::move(value);
}

ARENA_REGISTER_COMPONENT(PickupEntity);
ARENA_REGISTER_RPC(PickupEntity, RpcUpdateTemplateName);

}  // namespace game
