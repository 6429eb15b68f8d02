#pragma once
// The authored record of a game rule: its title, limits and options. The catalogue indexes rules as
// these records (so the data folder knows nothing of matches) and runs InitData once per rule; the
// rule classes that play matches (match/BaseNetworkGameRule.h and its subclasses) derive from it.
#include <string>

#include "engine/content/DataAsset.h"

namespace game {

class GameRuleData : public engine::DataAsset {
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

}  // namespace game
