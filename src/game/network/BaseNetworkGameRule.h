#pragma once
// Game rules: how a match is played (limits, options, teams, respawning, bots, the end). Rules are
// data assets indexed by asset name by the catalogue, which runs InitData once per rule. Their match
// behaviour is driven by the network game manager.
#include <string>
#include <vector>

#include "engine/content/AssetRef.h"
#include "engine/content/DataAsset.h"
#include "engine/content/TemplateRef.h"
#include "game/data/MatchReward.h"

namespace game {

class WeaponData;

class BaseNetworkGameRule : public engine::DataAsset {
 public:
  std::string title;
  std::string description;
  int defaultBotCount = 0;
  int defaultMatchTime = 0;  // seconds
  int defaultMatchKill = 0;
  int defaultMatchScore = 0;
  // The configured limits: the defaults after InitData, then what the create-game screen sets.
  int botCount = 0;
  int matchTime = 0;
  int matchKill = 0;
  int matchScore = 0;

  void VisitFields(engine::FieldVisitor& v) override;

  // Which limits the player may set and the rule applies; whether teams exist; what a dead
  // character's scoreboard shows.
  virtual bool HasOptionBotCount() const { return false; }
  virtual bool HasOptionMatchTime() const { return false; }
  virtual bool HasOptionMatchKill() const { return false; }
  virtual bool HasOptionMatchScore() const { return false; }
  virtual bool IsTeamGameplay() const { return false; }
  virtual bool ShowZeroScoreWhenDead() const { return false; }
  virtual bool ShowZeroKillCountWhenDead() const { return false; }
  virtual bool ShowZeroAssistCountWhenDead() const { return false; }
  virtual bool ShowZeroDieCountWhenDead() const { return false; }

  // The limits take their authored defaults.
  virtual void InitData();
};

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

class DeathMatchNetworkGameRule : public IONetworkGameRule {
 public:
  std::vector<MatchReward> rewards;  // by finishing rank
  void VisitFields(engine::FieldVisitor& v) override;
  bool HasOptionBotCount() const override { return true; }
  bool HasOptionMatchTime() const override { return true; }
  bool HasOptionMatchKill() const override { return true; }
  bool ShowZeroScoreWhenDead() const override { return false; }
  bool ShowZeroKillCountWhenDead() const override { return false; }
  bool ShowZeroAssistCountWhenDead() const override { return false; }
  bool ShowZeroDieCountWhenDead() const override { return false; }
};

class TeamDeathMatchNetworkGameRule : public IONetworkGameRule {
 public:
  std::vector<MatchReward> rewards;
  void VisitFields(engine::FieldVisitor& v) override;
  bool HasOptionBotCount() const override { return true; }
  bool HasOptionMatchTime() const override { return true; }
  bool HasOptionMatchKill() const override { return true; }
  bool IsTeamGameplay() const override { return true; }
  bool ShowZeroScoreWhenDead() const override { return false; }
  bool ShowZeroKillCountWhenDead() const override { return false; }
  bool ShowZeroAssistCountWhenDead() const override { return false; }
  bool ShowZeroDieCountWhenDead() const override { return false; }
};

class BattleRoyaleNetworkGameRule : public IONetworkGameRule {
 public:
  std::vector<MatchReward> rewards;
  int fillBots = 10;
  void VisitFields(engine::FieldVisitor& v) override;
  bool HasOptionBotCount() const override { return false; }
  bool ShowZeroScoreWhenDead() const override { return false; }
  bool ShowZeroKillCountWhenDead() const override { return false; }
  bool ShowZeroAssistCountWhenDead() const override { return false; }
  bool ShowZeroDieCountWhenDead() const override { return false; }
};

}  // namespace game
