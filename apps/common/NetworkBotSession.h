#pragma once
// One bot-driven player of a self-hosted arena-server, stepped with its World: it connects, finds the
// room it was told to join in the lobby's list (by title, then by the service's name) or creates it
// with the given map, rule and bots, waits for the match scene and its own character, then lets the
// bot loop drive that character until the match ends. Used by `arena --headless --connect --bot` (one
// session), by arena-load and by the soak run (many in one process). A drop in the match is waited out
// while the room layer reconnects and rejoins.
//
// Call Begin once, then Update after every World step; phase() says where it stands. A failure (the
// server unreachable, the room refusing, the match not starting or the connection lost) ends in
// Failed with the reason in failure(). A player whose character fell where nobody comes back (a battle
// royale) is sent out of the room by its character a while later: that ends in Eliminated.
#include <chrono>
#include <string>

#include "common/MatchReport.h"
#include "engine/core/Event.h"

namespace engine {
class World;
class NetworkService;
}  // namespace engine
namespace game {
class BaseNetworkGameRule;
class GameNetworkManager;
}  // namespace game

class NetworkBotSession {
 public:
  struct Settings {
    std::string host;
    int port = 0;
    std::string room;       // the room to join or create; "" = always create one
    std::string map, rule;  // of a created room ("" = the first map, its first rule)
    int bots = -1;          // of a created room (-1 = the rule's own count)
    // A created room's match lasts at most this many seconds (for every member); -1 = the rule's own.
    double matchSeconds = -1;
    std::string nickname;  // "" = the saved player name
    int capacity = 0;      // members of a created room at most (bots included); 0 = the manager's own
  };
  enum class Phase { Connecting, FindingRoom, Starting, Playing, Ended, Eliminated, Failed };

  NetworkBotSession() = default;
  NetworkBotSession(const NetworkBotSession&) = delete;
  NetworkBotSession& operator=(const NetworkBotSession&) = delete;

  // Checks a room to create against the catalogue of `world` (loaded and stepped once) and starts
  // connecting. False with `badInput` set when the map or rule is unknown (nothing is sent then), or
  // with the reason logged when the World has no manager to play with.
  bool Begin(engine::World& world, const Settings& settings, std::string& badInput);
  void Update();
  // Leaves the server (after the end, or to give up).
  void Leave();

  Phase phase() const { return phase_; }
  const std::string& failure() const { return failure_; }
  bool creator() const { return creator_; }
  const std::string& scene() const { return scene_; }
  game::GameNetworkManager* manager() const { return manager_; }
  game::BaseNetworkGameRule* rule() const;
  // Wall seconds since the match started here (0 before).
  double MatchSeconds() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Fail(const std::string& why);
  void FindOrCreateRoom();
  double Since(Clock::time_point t) const;

  engine::World* world_ = nullptr;
  engine::NetworkService* net_ = nullptr;
  game::GameNetworkManager* manager_ = nullptr;
  Settings settings_;
  Phase phase_ = Phase::Connecting;
  std::string failure_;  // set by the manager's events, or by a timeout
  std::string scene_;
  bool creator_ = false;
  bool inRoomSeen_ = false;
  bool waitingRoom_ = false;
  bool listed_ = false;
  bool localDead_ = false;  // the local character lay dead in the last frame it was seen
  Clock::time_point phaseStart_{};
  Clock::time_point matchStart_{};
  Clock::time_point inRoomAt_{};
  LocalBotPilot pilot_;
  engine::Subscription onError_, onDisconnected_, onRoomError_, onList_;
};
