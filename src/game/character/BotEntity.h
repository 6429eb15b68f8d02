#pragma once
// BotEntity: a computer-controlled character. The game rule creates bots on the master client as room
// objects, so the master client owns and drives them and every other member sees them like any other
// character. A bot keeps its own name (replicated from the master client, sent again to late joiners),
// never becomes the local character, binds no camera and reads no input; it spawns the moment it is
// created on the master client and comes back through the rule's respawn like any character.
//
// What it decides by itself while alive (wandering, enemies, attacks, dashes, stat points) belongs to
// its decision loop; this class is what a match needs of a bot: its record's loadout, name and team.
#include <string>

#include "game/character/CharacterEntity.h"
#include "game/data/CharacterStats.h"

namespace game {

class BotEntity : public CharacterEntity {
 public:
  // Bonus stats the bot receives at every spawn (authored on the bot template).
  CharacterStats startAddStats;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnPlayerEnteredRoom(const engine::NetworkPlayer& player) override;

  bool IsBot() const override { return true; }
  // The bot's own name: set on the master client, shown by every member.
  std::string playerName() const override { return botPlayerName_; }
  void SetPlayerName(const std::string& name) override;
  void OnSpawn() override;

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
