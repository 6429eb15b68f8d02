#pragma once
// A score table: one entry per row in ranking order (rows past the entries are not shown), and one
// extra entry that always shows the local player's own row.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/match/NetworkGameScore.h"

namespace game {

class UINetworkGameScoreEntry;

class UINetworkGameScores : public engine::Component {
 public:
  std::vector<engine::Ref<UINetworkGameScoreEntry>> userRankings;
  engine::Ref<UINetworkGameScoreEntry> localRanking;

  void VisitFields(engine::FieldVisitor& v) override;

  // Rows with a view id of 0 or less are skipped and take no rank.
  void UpdateRankings(const std::vector<NetworkGameScore>& rankings);
};

}  // namespace game
