#pragma once
// IONetworkGameRule: the endless free-for-all in which death resets progress, and the base of the
// other rules: it makes bots from the catalogue's records, hands players and bots their first loadout
// (the rule's start weapons, when it has any, replace everyone's weapons), decides respawns after the
// gameplay manager's respawn time and creates the in-match screen on every member.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/content/TemplateRef.h"
#include "game/match/BaseNetworkGameRule.h"

namespace game {

class WeaponData;

class IONetworkGameRule : public BaseNetworkGameRule {
 public:
  engine::TemplateRef<> uiGameplayTemplate;         // the in-match screen, created on each client
  engine::TemplateRef<> overrideCharacterTemplate;  // replaces the catalogue's player character
  engine::TemplateRef<> overrideBotTemplate;        // replaces the catalogue's bot character
  // When not empty, replaces the weapon selection of every player and bot.
  std::vector<engine::AssetRef<WeaponData>> startWeapons;

  void VisitFields(engine::FieldVisitor& v) override;
  bool HasOptionBotCount() const override { return true; }
  bool ShowZeroScoreWhenDead() const override { return true; }
  bool ShowZeroKillCountWhenDead() const override { return true; }
  bool ShowZeroAssistCountWhenDead() const override { return true; }
  bool ShowZeroDieCountWhenDead() const override { return true; }

  BotEntity* NewBot() override;
  // True once the gameplay manager allows it and its respawn time has passed since the death.
  bool CanCharacterRespawn(BaseNetworkGameCharacter& character, const engine::NetArray& extraParams) override;
  // An ad respawn within the allowance keeps everything; any other resets progress and counters.
  bool RespawnCharacter(BaseNetworkGameCharacter& character, const engine::NetArray& extraParams) override;
  void InitialClientObjects() override;

  // A player's first loadout (master client).
  virtual void NewPlayer(BaseNetworkGameCharacter& character, int32_t selectHead, int32_t selectCharacter,
                         const std::vector<int32_t>& selectWeapons,
                         const std::vector<int32_t>& selectCustomEquipments, const std::string& extra);
  // The start weapons' hash ids by position, 0 where an entry is missing.
  std::vector<int32_t> GetStartWeapons() const;

 protected:
  // Whether the respawn request carries a watched ad.
  static bool WatchedAds(const engine::NetArray& extraParams);
  // Experience, level, stat points, ad respawns, added stats and armour back to a fresh character's.
  static void ResetProgress(BaseNetworkGameCharacter& character);
};

}  // namespace game
