#pragma once
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/content/TemplateRef.h"
#include "game/match/BaseNetworkGameRule.h"

namespace game {

class WeaponData;

// Endless free-for-all in which death resets progress; the base of the other rules.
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
};

}  // namespace game
