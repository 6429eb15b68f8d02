/*
 * Sets up the match's lookup tables, places its power-ups and pickups, and answers the characters'
 * questions about spawning and fighting. Awake claims the World's single instance, builds the
 * tables by name and registers the rules; Start then fills the map if this client is master. Each
 * spawn checks its name against those tables and draws a random area for its position. Permission
 * checks keep no state of their own but ask the network game manager afresh each time.
 */
#include "game/match/GameplayManager.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkService.h"
#include "engine/network/NetworkView.h"
#include "game/data/GameRuleData.h"
#include "game/match/PickupEntity.h"
#include "game/match/PowerUpEntity.h"
#include "game/match/SpawnArea.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/network/INetworkGameManager.h"
#include "game/network/RoomState.h"

namespace game {

void PowerUpSpawnData::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, powerUpTemplate);
  ARENA_FIELD_RANGE(v, amount, 0, 10000);
}

void PickupSpawnData::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, pickupTemplate);
  ARENA_FIELD_RANGE(v, amount, 0, 10000);
}

GameplayManager* GameplayManager::Singleton() {
  return engine::Instance<GameplayManager>();
}

void GameplayManager::VisitFields(engine::FieldVisitor& v) {
  NetworkCallbacks::VisitFields(v);
  VisitSettings(v);
  ARENA_FIELD(v, availableAttributes);
  ARENA_FIELD(v, characterSpawnAreas);
  ARENA_FIELD(v, characterSpawnAreasForTeamA);
  ARENA_FIELD(v, characterSpawnAreasForTeamB);
  ARENA_FIELD(v, powerUpSpawnAreas);
  ARENA_FIELD(v, pickupSpawnAreas);
  ARENA_FIELD(v, powerUps);
  ARENA_FIELD(v, pickups);
}

void GameplayManager::Awake() {
  // A second manager in the same World leaves before claimed_ is set, and that flag keeps its
  // Start from spawning and its OnDestroy from undoing the first one's registration.
  if (!engine::ClaimSingleInstance(this)) return;
  claimed_ = true;
  powerUpEntities_.clear();
  // These maps tell SpawnPowerUp and SpawnPickup which names they may spawn. They are built once,
  // so a table entry added after Awake would be refused.
  for (const auto& entry : powerUps)
    if (entry.powerUpTemplate) powerUpEntities_.emplace(entry.powerUpTemplate.name(), entry.powerUpTemplate);
  pickupEntities_.clear();
  for (const auto& entry : pickups)
    if (entry.pickupTemplate) pickupEntities_.emplace(entry.pickupTemplate.name(), entry.pickupTemplate);
  attributes_.clear();
  // The map holds plain pointers taken from availableAttributes, so that list has to keep its
  // assets for as long as the map is used.
  for (const auto& offer : availableAttributes)
    if (offer) attributes_[offer->name()] = offer.Get();
  networkView_ = GetComponent<engine::NetworkView>();
  if (!networkView_) networkView_ = gameObject().AddComponent<engine::NetworkView>();
  networkView_->SetViewId(UNIQUE_VIEW_ID);
  // Registration comes after the tables are filled, so a character that asks for an attribute
  // through the rules finds them ready.
  IGameplayRules::Register(world(), *this, *this);
}

void GameplayManager::Start() {
  if (claimed_ && IsMasterClient()) OnStartServer();
}

void GameplayManager::OnDestroy() {
  NetworkCallbacks::OnDestroy();
  // The base cleanup runs for a duplicate too, but only the claiming instance has a registration
  // and an instance slot to give back.
  if (!claimed_) return;
  IGameplayRules::Unregister(world(), *this);
  world().ReleaseInstance(typeid(GameplayManager), this);
}

engine::NetworkService& GameplayManager::net() const {
  return engine::NetworkService::Get(world());
}

bool GameplayManager::IsMasterClient() const {
  return net().IsMasterClient();
}

void GameplayManager::OnStartServer() {
  SpawnTables();
}

void GameplayManager::SpawnTables() {
  // The walk follows the authored lists, not the maps by name, so repeated templates add up:
  // entries of 3 and 2 for one template ask for 5 copies. An amount of 0 asks for none.
  for (const auto& entry : powerUps) {
    if (!entry.powerUpTemplate) continue;
    for (int i = 0; i < entry.amount; ++i) SpawnPowerUp(entry.powerUpTemplate.name());
  }
  for (const auto& entry : pickups) {
    if (!entry.pickupTemplate) continue;
    for (int i = 0; i < entry.amount; ++i) SpawnPickup(entry.pickupTemplate.name());
  }
}

engine::GameObject* GameplayManager::SpawnRoomObject(const std::string& templateName,
                                                     const engine::Vec3& position) {
  return net().InstantiateRoomObject(templateName, position, engine::Quat(1, 0, 0, 0));
}

PowerUpEntity* GameplayManager::SpawnPowerUp(const std::string& templateName) {
  // The master check sits in the spawn itself, so callers on other clients simply get nullptr and
  // create nothing.
  if (!IsMasterClient() || templateName.empty()) return nullptr;
  if (!powerUpEntities_.count(templateName)) return nullptr;
  engine::GameObject* object = SpawnRoomObject(templateName, GetPowerUpSpawnPosition());
  PowerUpEntity* powerUp = object ? object->GetComponent<PowerUpEntity>() : nullptr;
  if (!powerUp) {
    if (object) engine::Log::Error("[GameplayManager] \"{}\" has no PowerUpEntity", templateName);
    return nullptr;
  }
  // The entity is given the same name that SpawnPowerUp takes as its key, so another of its kind
  // can be requested from it.
  powerUp->SetTemplateName(templateName);
  return powerUp;
}

PickupEntity* GameplayManager::SpawnPickup(const std::string& templateName) {
  if (!IsMasterClient() || templateName.empty()) return nullptr;
  if (!pickupEntities_.count(templateName)) return nullptr;
  // The position is drawn anew for each copy, so the copies of one entry can land in different
  // areas.
  engine::GameObject* object = SpawnRoomObject(templateName, GetPickupSpawnPosition());
  PickupEntity* pickup = object ? object->GetComponent<PickupEntity>() : nullptr;
  if (!pickup) {
    if (object) engine::Log::Error("[GameplayManager] \"{}\" has no PickupEntity", templateName);
    return nullptr;
  }
  pickup->SetTemplateName(templateName);
  return pickup;
}

engine::Vec3 GameplayManager::RandomAreaPosition(const std::vector<engine::Ref<SpawnArea>>& areas) const {
  if (areas.empty()) return {0, 0, 0};
  // The index relies on Range leaving out its upper bound: with 3 areas it must be 0, 1 or 2. The
  // early return above keeps an empty list from reaching this draw.
  const auto& area = areas[static_cast<size_t>(world().random().Range(0, static_cast<int>(areas.size())))];
  // A slot whose area is unset or gone gives the origin; no second draw is made among the others.
  return area ? area->GetSpawnPosition() : engine::Vec3{0, 0, 0};
}

engine::Vec3 GameplayManager::GetPowerUpSpawnPosition() const {
  return RandomAreaPosition(powerUpSpawnAreas);
}

engine::Vec3 GameplayManager::GetPickupSpawnPosition() const {
  return RandomAreaPosition(pickupSpawnAreas);
}

const CharacterAttributes* GameplayManager::FindAttribute(const std::string& name) const {
  auto it = attributes_.find(name);
  return it == attributes_.end() ? nullptr : it->second;
}

std::vector<std::pair<std::string, int>> GameplayManager::AttributeWeights() const {
  std::vector<std::pair<std::string, int>> weights;
  // Weights are passed on as authored, without being scaled to a total, and come in name order
  // because the map is sorted.
  for (const auto& [name, offer] : attributes_) weights.emplace_back(name, offer->randomWeight);
  return weights;
}

engine::Vec3 GameplayManager::GetCharacterSpawnPosition(const BaseNetworkGameCharacter& character) const {
  // The shared list is the default and a team list replaces it only when it has entries: a team 1
  // character with an empty team A list still uses characterSpawnAreas.
  const std::vector<engine::Ref<SpawnArea>>* areas = &characterSpawnAreas;
  const uint8_t team = character.playerTeam();
  if (team == TEAM_A && !characterSpawnAreasForTeamA.empty()) areas = &characterSpawnAreasForTeamA;
  if (team == TEAM_B && !characterSpawnAreasForTeamB.empty()) areas = &characterSpawnAreasForTeamB;
  return RandomAreaPosition(*areas);
}

bool GameplayManager::MatchEnded() const {
  INetworkGameManager* manager = FindNetworkGameManager(world());
  // Without a manager the match counts as not ended, which is why respawning and attacking stay
  // allowed then.
  return manager && manager->IsMatchEnded();
}

bool GameplayManager::CanRespawn(const BaseNetworkGameCharacter&) const {
  return !MatchEnded();
}

bool GameplayManager::CanAttack(const BaseNetworkGameCharacter&) const {
  return !MatchEnded();
}

bool GameplayManager::CanReceiveDamage(const BaseNetworkGameCharacter& damageReceiver,
                                       const BaseNetworkGameCharacter* attacker) const {
  INetworkGameManager* manager = FindNetworkGameManager(world());
  if (!manager) return true;
  GameRuleData* rule = manager->GetGameRule();
  // In a team rule with a known attacker the teams alone decide: 1 against 1 is refused, 1 against
  // 2 is allowed. Damage without an attacker skips this branch and depends on the match end, as it
  // does in a rule without teams.
  if (rule && rule->IsTeamGameplay() && attacker)
    return damageReceiver.playerTeam() != attacker->playerTeam();
  return !manager->IsMatchEnded();
}

ARENA_REGISTER_COMPONENT(GameplayManager);

}  // namespace game
