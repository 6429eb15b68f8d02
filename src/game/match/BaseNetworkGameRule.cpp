#include "game/match/BaseNetworkGameRule.h"

#include "game/data/GameInstance.h"

namespace game {

BaseNetworkGameRule* BaseNetworkGameRule::Find(const std::string& name) {
  const auto& rules = BaseNetworkGameInstance::GameRules();
  auto it = rules.find(name);
  return it == rules.end() ? nullptr : dynamic_cast<BaseNetworkGameRule*>(it->second);
}

// The base is abstract in play (it cannot make bots); content names only the concrete rules.
ARENA_REGISTER_ASSET(BaseNetworkGameRule, GameRuleData);

}  // namespace game
