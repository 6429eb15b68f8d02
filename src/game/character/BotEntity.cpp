/*
 * Fits a character out as a bot: it attaches the decision loop, spawns the bot on the master
 * client and replicates its name. The name is changed on the master client and reaches the others
 * by remote call when set, when data is synced and when a player enters.
 */
#include "game/character/BotEntity.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/TypeRegistry.h"
#include "game/network/NetworkViewExt.h"

namespace game {

void BotEntity::VisitFields(engine::FieldVisitor& v) {
  CharacterEntity::VisitFields(v);
  VisitSettings(v);
  ARENA_FIELD(v, startAddStats);
}

void BotEntity::Awake() {
  CharacterEntity::Awake();
  // Attached on each member, not just the master client, so a member that takes over later already
  // has a brain.
  AttachBotBrain(*this);
  // Nobody asks to spawn a bot: the master client that created it spawns it at once.
  if (IsMasterClient()) {
    ServerSpawn(false);
    botBrain()->Restart();
  }
}

float BotEntity::GetAttackRange() {
  return std::max(CharacterEntity::GetAttackRange(), minimumAttackRange);
}

void BotEntity::SetPlayerName(const std::string& name) {
  if (!IsMasterClient()) return;
  // Set here directly, because OthersRPC leaves out the sender.
  botPlayerName_ = name;
  OthersRPC(networkView(), &BotEntity::RpcUpdateBotName, name);
}

void BotEntity::RpcUpdateBotName(std::string name) {
  // A name sent by anyone but the master client is ignored.
  if (SentByMaster()) botPlayerName_ = std::move(name);
}

void BotEntity::SyncData() {
  CharacterEntity::SyncData();
  if (IsMasterClient()) OthersRPC(networkView(), &BotEntity::RpcUpdateBotName, botPlayerName_);
}

void BotEntity::OnPlayerEnteredRoom(const engine::NetworkPlayer& player) {
  CharacterEntity::OnPlayerEnteredRoom(player);
  if (IsMasterClient()) TargetRPC(networkView(), &BotEntity::RpcUpdateBotName, player, botPlayerName_);
}

void BotEntity::OnSpawn() {
  SetAddStats(addStats() + startAddStats);
  // Comes after the bonus stats, so that health they add to TotalHp is filled too.
  SetHp(TotalHp());
}

ARENA_REGISTER_COMPONENT(BotEntity);
ARENA_REGISTER_RPC(BotEntity, RpcUpdateBotName);

}  // namespace game
