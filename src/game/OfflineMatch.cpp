/*
 * Starts bot matches without a connection, in two stages. ChooseOfflineMatch resolves typed map
 * and rule names against the catalogue into a choice or an error text. StartOfflineMatch then
 * takes a usable choice, finds or makes the network manager, sets the bot count and room size, and
 * creates the offline room. The rule and manager objects are changed in place.
 */
#include "game/OfflineMatch.h"

#include <algorithm>
#include <cctype>

#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/data/GameInstance.h"
#include "game/data/PlayerSave.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/BattleRoyaleNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"

namespace game {

namespace {

constexpr const char* NETWORK_MANAGER_TEMPLATE = "NetworkManager";

bool SameName(const std::string& a, const std::string& b) {
  // The size check comes first because std::equal reads as many characters from b as a has.
  // tolower is undefined for negative values other than EOF, hence the unsigned char casts.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

const MapSelection* FindMap(const std::string& name) {
  GameInstance* catalogue = GameInstance::Singleton();
  if (!catalogue) return nullptr;
  // The first match in catalogue order wins. The pointer returned refers into the catalogue's own
  // list, so a choice holding it is good only while that list stays unchanged.
  for (const MapSelection& m : catalogue->maps)
    if (SameName(m.scene.sceneName, name) || SameName(m.mapName, name)) return &m;
  return nullptr;
}

std::vector<std::string> RulesOf(const MapSelection& map) {
  std::vector<std::string> names;
  // Empty slots in the map's rule list are skipped, so the names are in the map's order but may be
  // fewer than its entries.
  for (const auto& r : map.availableGameRules)
    if (r) names.push_back(r->name());
  return names;
}

}  // namespace

std::vector<std::string> OfflineMapChoices() {
  std::vector<std::string> names;
  if (GameInstance* catalogue = GameInstance::Singleton())
    for (const MapSelection& m : catalogue->maps) names.push_back(m.scene.sceneName + " (" + m.mapName + ")");
  return names;
}

std::vector<std::string> OfflineRuleChoices() {
  std::vector<std::string> names;
  // A registered name for which Find answers null cannot be played, so it is left out here;
  // ChooseOfflineMatch reports such a name as playing no matches.
  for (const auto& [name, rule] : BaseNetworkGameInstance::GameRules())
    if (BaseNetworkGameRule::Find(name)) names.push_back(name);
  return names;
}

OfflineMatchChoice ChooseOfflineMatch(const std::string& map, const std::string& rule) {
  OfflineMatchChoice choice;
  const MapSelection* found = FindMap(map);
  if (!found) {
    choice.error = "no map \"" + map + "\"; the maps are " + Join(OfflineMapChoices());
    return choice;
  }
  const std::vector<std::string> offered = RulesOf(*found);
  std::string ruleName = rule;
  if (ruleName.empty()) {
    if (offered.empty()) {
      choice.error = "the map " + found->scene.sceneName + " offers no rule";
      return choice;
    }
    ruleName = offered.front();
  }
  // A defaulted name goes through the same search as a typed one and matches at once, being taken
  // from the offered list.
  auto it = std::find_if(offered.begin(), offered.end(),
                         [&](const std::string& n) { return SameName(n, ruleName); });
  if (it == offered.end()) {
    // Tells a rule that exists but is not offered by this map from a name that matches no rule at
    // all, so the error can say which it is.
    const bool known =
        std::any_of(BaseNetworkGameInstance::GameRules().begin(), BaseNetworkGameInstance::GameRules().end(),
                    [&](const auto& entry) { return SameName(entry.first, ruleName); });
    choice.error =
        (known ? "the map " + found->scene.sceneName + " does not offer the rule \"" + ruleName + "\""
               : "no rule \"" + ruleName + "\"") +
        "; " + found->scene.sceneName + " offers " + Join(offered);
    return choice;
  }
  // Looks up by the offered spelling, not the typed one, since the typed name may differ in letter
  // case.
  choice.rule = BaseNetworkGameRule::Find(*it);
  if (!choice.rule) {
    choice.error = "the rule \"" + *it + "\" plays no matches";
    return choice;
  }
  // The map is set last, so each early return above leaves ok() false.
  choice.map = found;
  return choice;
}

GameNetworkManager* NetworkGameManagerFor(engine::World& world) {
  if (GameNetworkManager* manager = GameNetworkManager::Singleton()) return manager;
  engine::GameObject* made = world.Service<engine::Content>().Instantiate(NETWORK_MANAGER_TEMPLATE);
  GameNetworkManager* manager = made ? made->GetComponent<GameNetworkManager>() : nullptr;
  if (!manager)
    engine::Log::Error("[OfflineMatch] no network game manager to play the match (template \"{}\")",
                       NETWORK_MANAGER_TEMPLATE);
  return manager;
}

int SetMatchBots(GameNetworkManager& manager, BaseNetworkGameRule& rule, int bots) {
  auto* br = dynamic_cast<BattleRoyaleNetworkGameRule*>(&rule);
  if (bots >= 0) {
    // Asking for 300 bots gives 254, which with the player makes 255, the largest value a uint8_t
    // holds.
    bots = std::min(bots, MAX_OFFLINE_BOTS);
    if (br)
      br->fillBots = bots;
    else
      rule.botCount = bots;
  } else {
    // The count is stored in the rule itself, so a negative count after an earlier call on the
    // same rule keeps the number that call set.
    bots = br ? br->fillBots : rule.botCount;
  }
  // The room holds as many as the manager allows: room for every bot beside the player.
  const int wanted = std::min(1 + std::max(bots, 0), 255);
  // Capacity is only ever raised here: 5 bots need 6 places, so a limit of 4 becomes 6 while a
  // limit of 10 stays.
  if (manager.maxConnections < wanted) manager.maxConnections = static_cast<uint8_t>(wanted);
  return bots;
}

GameNetworkManager* StartOfflineMatch(engine::World& world, const OfflineMatchChoice& choice, int bots,
                                      std::optional<unsigned> seed) {
  if (!choice.ok()) return nullptr;
  GameNetworkManager* manager = NetworkGameManagerFor(world);
  if (!manager) return nullptr;
  BaseNetworkGameRule& rule = *choice.rule;
  // From here on bots is the count actually played, never the caller's negative "keep" value
  // unless the rule itself holds one.
  bots = SetMatchBots(*manager, rule, bots);
  // A battle royale counts its fighters by the room's size ("alive 6/6", the rank "1/6"): offline the
  // room is exactly the player and the bots, or a smaller match would read as a bigger one.
  if (dynamic_cast<BattleRoyaleNetworkGameRule*>(&rule))
    manager->maxConnections = static_cast<uint8_t>(std::min(1 + std::max(bots, 0), 255));
  engine::Log::Info("[OfflineMatch] {} on {} with {} bots", rule.name(), choice.map->scene.sceneName, bots);
  // The player's saved name, as the menu hands it over when it starts a match.
  engine::NetworkService& net = engine::NetworkService::Get(world);
  if (const std::string saved = PlayerSave::GetPlayerName(); !saved.empty()) net.SetNickname(saved);
  // Seeding follows the manager's creation and precedes the room's, so numbers drawn while making
  // the manager cannot shift the match's sequence.
  if (seed) world.random().Seed(*seed);
  // Scene, rule and offline mode must all be in place before CreateRoom, because creating the room
  // is what loads the map.
  manager->onlineScene.sceneName = choice.map->scene.sceneName;
  manager->SetGameRule(&rule);
  manager->PlayOffline();
  manager->CreateRoom();
  return manager;
}

}  // namespace game
