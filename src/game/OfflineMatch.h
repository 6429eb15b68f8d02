#pragma once
// Starting a match against bots with no connection: the command line's `--offline --map --rule --bots`
// and the menu's offline-play entry both come through here, so they start the same match.
//
// A choice is checked against the catalogue (it must exist: the menu scene holds it). The match is
// played in the networking service's offline room by the World's network game manager; when the menu
// scene has none, one is made from the "NetworkManager" template (it survives scene loads).
#include <optional>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace game {

struct MapSelection;
class BaseNetworkGameRule;
class GameNetworkManager;

// The most bots an offline match takes: the room counts its members in one byte, the local player
// being one of them.
inline constexpr int MAX_OFFLINE_BOTS = 254;

struct OfflineMatchChoice {
  const MapSelection* map = nullptr;
  BaseNetworkGameRule* rule = nullptr;
  std::string error;  // set when the choice is unusable (the message names the choices there are)
  bool ok() const { return map && rule; }
};

// The catalogue's map whose scene name or map name is `map` (letter case ignored) and the rule asset
// named `rule` among the rules that map offers; an empty `rule` takes the map's first rule.
OfflineMatchChoice ChooseOfflineMatch(const std::string& map, const std::string& rule);

// "Arena01 (Arena)", ... and "DeathMatch", ...: the choices an error names.
std::vector<std::string> OfflineMapChoices();
std::vector<std::string> OfflineRuleChoices();

// The World's network game manager, made from the "NetworkManager" template when the scene has none;
// nullptr (with the reason logged) when there is none to make.
GameNetworkManager* NetworkGameManagerFor(engine::World& world);

// Sets the rule's bots to `bots` (a negative count keeps the rule's own) and raises the manager's
// capacity to fit them beside the player; the count the match plays with.
int SetMatchBots(GameNetworkManager& manager, BaseNetworkGameRule& rule, int bots);

// Starts the chosen match: `bots` bots (a negative count keeps the rule's own), the manager's capacity
// raised to fit them (a battle royale's set to exactly them and the player, as it counts its fighters
// by it), then the offline room whose creation loads the map. The match scene loads in
// the frames that follow. With a seed, the World's random source starts over from it as the room is
// made, so the match repeats exactly whatever the profile or the menu drew before. Nullptr (with the
// reason logged) when there is no manager to play it.
GameNetworkManager* StartOfflineMatch(engine::World& world, const OfflineMatchChoice& choice, int bots,
                                      std::optional<unsigned> seed = std::nullopt);

}  // namespace game
