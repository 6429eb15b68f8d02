#include "game/match/GameplayManager.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkView.h"
#include "game/data/GameRuleData.h"
#include "game/match/SpawnArea.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/network/INetworkGameManager.h"
#include "game/network/RoomState.h"

namespace game {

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
}

void GameplayManager::Awake() {
  if (!engine::ClaimSingleInstance(this)) return;
  claimed_ = true;
  attributes_.clear();
  for (const auto& offer : availableAttributes)
    if (offer) attributes_[offer->name()] = offer.Get();
  networkView_ = GetComponent<engine::NetworkView>();
  if (!networkView_) networkView_ = gameObject().AddComponent<engine::NetworkView>();
  networkView_->SetViewId(UNIQUE_VIEW_ID);
  IGameplayRules::Register(world(), *this, *this);
}

void GameplayManager::OnDestroy() {
  NetworkCallbacks::OnDestroy();
  if (!claimed_) return;
  IGameplayRules::Unregister(world(), *this);
  world().ReleaseInstance(typeid(GameplayManager), this);
}

const CharacterAttributes* GameplayManager::FindAttribute(const std::string& name) const {
  auto it = attributes_.find(name);
  return it == attributes_.end() ? nullptr : it->second;
}

std::vector<std::pair<std::string, int>> GameplayManager::AttributeWeights() const {
  std::vector<std::pair<std::string, int>> weights;
  for (const auto& [name, offer] : attributes_) weights.emplace_back(name, offer->randomWeight);
  return weights;
}

engine::Vec3 GameplayManager::GetCharacterSpawnPosition(const BaseNetworkGameCharacter& character) const {
  const std::vector<engine::Ref<SpawnArea>>* areas = &characterSpawnAreas;
  const uint8_t team = character.playerTeam();
  if (team == TEAM_A && !characterSpawnAreasForTeamA.empty()) areas = &characterSpawnAreasForTeamA;
  if (team == TEAM_B && !characterSpawnAreasForTeamB.empty()) areas = &characterSpawnAreasForTeamB;
  if (areas->empty()) return {0, 0, 0};
  const auto& area =
      (*areas)[static_cast<size_t>(world().random().Range(0, static_cast<int>(areas->size())))];
  return area ? area->GetSpawnPosition() : engine::Vec3{0, 0, 0};
}

bool GameplayManager::MatchEnded() const {
  INetworkGameManager* manager = FindNetworkGameManager(world());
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
  if (rule && rule->IsTeamGameplay() && attacker)
    return damageReceiver.playerTeam() != attacker->playerTeam();
  return !manager->IsMatchEnded();
}

ARENA_REGISTER_COMPONENT(GameplayManager);

}  // namespace game
