/*
 * Ends a match when at most one character is alive and nobody is still to spawn, instead of by
 * clock or score. The zone's waiting phase gates the flow: while it lasts, respawns are granted
 * and OnUpdate does nothing. Afterwards OnUpdate looks through the manager's characters, sends
 * rank 1 to a spawned survivor and closes the match.
 */
#include "game/match/BattleRoyaleNetworkGameRule.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/character/BotEntity.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/match/IBattleRoyaleCharacter.h"
#include "game/match/IBattleRoyaleZone.h"
#include "game/match/MatchRewardHandler.h"

namespace game {

namespace {
// Finds the battle royale part among the components on the character's object, or nullptr when it
// has none.
IBattleRoyaleCharacter* Extension(BaseNetworkGameCharacter& character) {
  for (const auto& component : character.gameObject().components())
    if (auto* extension = dynamic_cast<IBattleRoyaleCharacter*>(component.get())) return extension;
  return nullptr;
}
}  // namespace

void BattleRoyaleNetworkGameRule::VisitFields(engine::FieldVisitor& v) {
  IONetworkGameRule::VisitFields(v);
  ARENA_FIELD(v, rewards);
  ARENA_FIELD(v, fillBots);
}

bool BattleRoyaleNetworkGameRule::RespawnCharacter(BaseNetworkGameCharacter& character,
                                                   const engine::NetArray&) {
  const IBattleRoyaleZone* zone = Zone(character.world());
  // Without a zone in the world no respawn is granted.
  return zone && zone->IsWaitingForPlayers();
}

IBattleRoyaleZone* BattleRoyaleNetworkGameRule::Zone(engine::World& world) {
  return IBattleRoyaleZone::Find(world, zone_);
}

void BattleRoyaleNetworkGameRule::OnStartMaster(BaseNetworkGameManager& manager) {
  // The bots come when the drop starts, not with the match.
  Remember(manager);
  ResetMatchValues();
}

void BattleRoyaleNetworkGameRule::AddBots() {
  BaseNetworkGameManager* m = networkManager();
  if (!m || fillBots < 1) return;
  // Registered characters use up places, bots included: fillBots 20, maxConnections 16 and 5
  // characters give 11. Both sides are cast to int so that an overfull match gives a negative
  // count and no bots.
  const int count =
      std::min(fillBots, static_cast<int>(m->maxConnections) - static_cast<int>(m->Characters().size()));
  for (int i = 0; i < count; ++i) {
    // A bot that could not be made is skipped.
    if (BotEntity* bot = NewBot()) m->RegisterCharacter(*bot);
  }
}

void BattleRoyaleNetworkGameRule::OnUpdate() {
  BaseNetworkGameManager* m = networkManager();
  if (!m) return;
  const IBattleRoyaleZone* zone = Zone(m->world());
  if (zone && zone->IsWaitingForPlayers()) return;
  if (m->CountAliveCharacters() > 1 || IsMatchEnded()) return;
  bool someoneToSpawn = false;
  for (const auto& ref : m->Characters()) {
    BaseNetworkGameCharacter* character = ref.Get();
    if (!character) continue;
    IBattleRoyaleCharacter* extension = Extension(*character);
    // A character without the extension counts as still to spawn, so it holds the end of the match
    // open.
    if (!extension || !extension->IsSpawned()) {
      someoneToSpawn = true;
      continue;
    }
    if (!character->IsDead()) extension->SendRankResult(1);
  }
  // Setting the flag makes the check above return early on later frames, so the end is handled
  // once.
  if (!someoneToSpawn) {
    SetIsMatchEnded(true);
    EndMatch();
  }
}

void BattleRoyaleNetworkGameRule::SetRewards(int32_t rank) {
  MatchRewardHandler::SetRewards(rank, rewards);
}

ARENA_REGISTER_ASSET(BattleRoyaleNetworkGameRule, IONetworkGameRule);

}  // namespace game
