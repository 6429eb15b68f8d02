#pragma once
// Game rules: how a match is played (limits, options, teams, respawning, bots, the end). A rule is a
// data asset: its authored record (GameRuleData) is what the catalogue indexes; the match behaviour
// added here is driven by the network game manager.
#include <string>

#include "game/data/GameRuleData.h"

namespace engine {
class World;
}

namespace game {

class BaseNetworkGameRule : public GameRuleData {
 public:
  // The catalogue's rule of that asset name when it is one that plays matches, else nullptr.
  static BaseNetworkGameRule* Find(const std::string& name);
};

}  // namespace game
