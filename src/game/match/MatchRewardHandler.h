#pragma once
// MatchRewardHandler: carries the local player's final rank and reward out of the match scene into the
// menu scene, and credits it there. SetRewards draws one reward from the rule's table for the rank;
// the handler of the next menu scene shows the last-match-result screen (when set) and adds the
// reward's currencies and items to the save, once. The pending reward is the World's (it outlives
// scene loads), never process-wide.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/data/MatchReward.h"
#include "game/economy/AdsReward.h"

namespace engine {
class World;
}

namespace game {

class MatchRewardHandler : public engine::Component {
 public:
  // The last-match-result screen's object; may be unset.
  engine::Ref<engine::GameObject> uiLastMatchResult;

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;

  // Rank 1 is the winner. Draws from rewards[rank - 1] when the rank lies in the table and no reward
  // is pending; otherwise nothing changes.
  static void SetRewards(int32_t rank, const std::vector<MatchReward>& rewards);
  // 0 when no reward is pending.
  static int32_t lastMatchRank();
  static const AdsReward& lastMatchReward();
};

}  // namespace game
