#pragma once
// Matches for tests: the game's network game manager recording what it hands to the in-match screen
// (and whether it came as a remote call), the four rules as content of the World with short limits,
// bot records, and the networked bot template "TestBotEntity" beside the test character.
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/character/BotEntity.h"
#include "game/character/CharacterTestKit.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/DeathMatchNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/match/IONetworkGameRule.h"
#include "game/match/TeamDeathMatchNetworkGameRule.h"

namespace matchtest {

inline constexpr const char* BOT_ENTITY_TEMPLATE = "TestBotEntity";

class RecordingGameManager : public game::GameNetworkManager {
 public:
  struct Table {
    std::vector<game::NetworkGameScore> rows;
    bool remote = false;  // arrived as a remote call
    double at = 0;        // unscaled seconds
  };
  std::vector<Table> tables;
  std::vector<std::string> kills;  // "killer>victim:weapon"
  int remoteKills = 0;

  using BaseNetworkGameManager::ResetMatchState;

 protected:
  void UpdateScores(const std::vector<game::NetworkGameScore>& rows) override {
    tables.push_back({rows, net().CurrentCall() != nullptr, world().time().unscaledTime()});
    GameNetworkManager::UpdateScores(rows);
  }
  void KillNotify(const std::string& killer, const std::string& victim, const std::string& weapon) override {
    kills.push_back(killer + ">" + victim + ":" + weapon);
    if (net().CurrentCall()) ++remoteKills;
    GameNetworkManager::KillNotify(killer, victim, weapon);
  }
};

struct Rules {
  game::IONetworkGameRule* ffa = nullptr;
  game::DeathMatchNetworkGameRule* dm = nullptr;
  game::TeamDeathMatchNetworkGameRule* tdm = nullptr;
  game::BattleRoyaleNetworkGameRule* br = nullptr;
};

// The rules as the World's assets, offered by one map; defaults become the limits when indexed.
inline Rules AddRules(engine::World& w, game::GameInstance& catalogue) {
  auto& content = w.Service<engine::Content>();
  Rules r;
  r.ffa = content.Add<game::IONetworkGameRule>("TestFFA");
  r.ffa->defaultBotCount = 2;
  r.dm = content.Add<game::DeathMatchNetworkGameRule>("TestDM");
  r.dm->defaultBotCount = 2;
  r.dm->defaultMatchTime = 300;
  r.dm->defaultMatchKill = 20;
  r.tdm = content.Add<game::TeamDeathMatchNetworkGameRule>("TestTDM");
  r.tdm->defaultBotCount = 0;
  r.tdm->defaultMatchTime = 300;
  r.tdm->defaultMatchKill = 20;
  r.br = content.Add<game::BattleRoyaleNetworkGameRule>("TestBR");
  r.br->fillBots = 2;
  game::MapSelection map;
  map.mapName = "Test map";
  map.availableGameRules = {r.ffa, r.dm, r.tdm, r.br};
  catalogue.maps = {map};
  catalogue.characterTemplate = engine::TemplateRef<>(chartest::CHARACTER_TEMPLATE);
  catalogue.botTemplate = engine::TemplateRef<>(BOT_ENTITY_TEMPLATE);
  catalogue.bots = {{"Rex", 0, 0, {0}}, {"Ivy", 1, 1, {0, 1}}, {"Max", 0, 1, {1}}};
  return r;
}

// Everything a World needs to play matches with test characters and bots.
inline chartest::Catalogue PrepareMatchWorld(engine::World& w, Rules& rules) {
  engine::NetworkService::Get(w).RegisterTemplate(BOT_ENTITY_TEMPLATE, [](engine::World& world) {
    return chartest::BuildCharacter<game::BotEntity>(world, BOT_ENTITY_TEMPLATE);
  });
  return chartest::PrepareWorld(w, [&](game::GameInstance& catalogue) { rules = AddRules(w, catalogue); });
}

// The bots of a World that are not being destroyed.
inline std::vector<game::BotEntity*> Bots(engine::World& w) {
  return w.FindObjectsOfType<game::BotEntity>(true);
}

}  // namespace matchtest
