#pragma once
// The match status texts: the rule's clock, its score and kill limits, and both teams' scores and kills.
// The team parts (teamObjects) show only while the rule plays in teams; the clock's parts only while the
// clock runs (the rule has a match time and it has not run out), and each limit's parts only while the
// rule sets that limit (a rule without them, such as the battle royale, would otherwise show an empty
// clock and limits of 0).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

class UIGameMatch : public engine::Component {
 public:
  engine::Ref<engine::Text> textMatchCountDown;
  engine::Ref<engine::Text> textMatchScore;
  engine::Ref<engine::Text> textMatchKill;
  engine::Ref<engine::Text> textTeamScoreA;
  engine::Ref<engine::Text> textTeamKillA;
  engine::Ref<engine::Text> textTeamScoreB;
  engine::Ref<engine::Text> textTeamKillB;
  std::vector<engine::Ref<engine::GameObject>> teamObjects;
  std::vector<engine::Ref<engine::GameObject>> clockObjects;
  std::vector<engine::Ref<engine::GameObject>> killLimitObjects;
  std::vector<engine::Ref<engine::GameObject>> scoreLimitObjects;
  std::vector<engine::Ref<engine::GameObject>> limitObjects;  // shown while either limit is set

  void VisitFields(engine::FieldVisitor& v) override;
  // Every frame while a network game manager with a rule exists.
  void Update() override;
};

}  // namespace game
