#pragma once
// One row of a score table: rank, name, score, kills, assists, deaths and team, in the local player's
// colour for the local player's own row. An empty row (view id 0 or less) clears every text.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "game/match/NetworkGameScore.h"

namespace engine {
class Text;
}

namespace game {

class UINetworkGameScoreEntry : public engine::Component {
 public:
  engine::Ref<engine::Text> textRank;
  engine::Ref<engine::Text> textName;
  engine::Ref<engine::Text> textScore;
  engine::Ref<engine::Text> textKillCount;
  engine::Ref<engine::Text> textAssistCount;
  engine::Ref<engine::Text> textDieCount;
  engine::Ref<engine::Text> textTeam;
  std::string noTeam = "None";
  std::string teamA = "Team A";
  std::string teamB = "Team B";
  engine::Color normalTextColor = engine::Color::White();
  engine::Color localTextColor{1, 0.92f, 0.016f, 1};

  void VisitFields(engine::FieldVisitor& v) override;

  void SetData(int rank, const NetworkGameScore& row);
  void Clear();
};

}  // namespace game
