#pragma once
// BotEntity: a computer-controlled character. The game rule creates bots on the master client as room
// objects, so the master client owns and drives them and every other member sees them like any other
// character; when the master client changes, the new one drives them with fresh clocks. A bot keeps
// its own name (replicated from the master client, sent again to late joiners), never becomes the
// local character, binds no camera and reads no input; it spawns the moment it is created on the
// master client and asks to respawn at every physics step while dead.
//
// Its fields are the tuning of the decision loop (BotSettings, see BotBrain for what a step does),
// authored on the bot template, plus the bonus stats it gets at every spawn.
#include <string>

#include "game/character/BotSettings.h"
#include "game/character/CharacterEntity.h"
#include "game/data/CharacterStats.h"

namespace game {

class BotEntity : public CharacterEntity, public BotSettings {
 public:
  static constexpr float ReachedTargetDistance = BotBrain::ReachedTargetDistance;

  // Bonus stats the bot receives at every spawn.
  CharacterStats startAddStats;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnPlayerEnteredRoom(const engine::NetworkPlayer& player) override;

  bool IsBot() const override { return true; }
  // The bot's own name: set on the master client, shown by every member.
  std::string playerName() const override { return botPlayerName_; }
  void SetPlayerName(const std::string& name) override;
  void OnSpawn() override;
  // The weapon's reach, never below minimumAttackRange.
  float GetAttackRange() override;

  void RpcUpdateBotName(std::string name);

 protected:
  void SyncData() override;
  void OnStartLocalPlayer() override {}
  void SetLocalPlayer() override {}
  void UpdateInput() override {}

 private:
  std::string botPlayerName_;
};

}  // namespace game
