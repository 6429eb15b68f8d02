#pragma once
// Integration support for the room layer: the real room service in this process on 127.0.0.1 with
// ephemeral ports, and complete game clients (game::SetUpClient, in-memory preferences, a seed each)
// stepped together, one 0.02 s frame of their virtual clocks per round, the servers serviced between.
//
// Every client gets two scenes: "NetMenu" (the offline scene, holding the room manager) and "NetMatch"
// (the match scene, with three start points), and the code-built template "NetTestPlayer" (a networked
// view, a transform stream and a NetTestPawn) for the character the handshake spawns.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/network/ServiceClient.h"
#include "game/match/GameNetworkManager.h"
#include "game/network/SimpleNetworkManager.h"
#include "roomnet/server/Server.h"

namespace nettest {

inline constexpr const char* MENU_SCENE = "NetMenu";
inline constexpr const char* MATCH_SCENE = "NetMatch";
inline constexpr const char* PLAYER_TEMPLATE = "NetTestPlayer";
inline constexpr const char* BOT_TEMPLATE = "NetTestBot";

// The spawned character: answers a request that only its owner may make of the master client.
class NetTestPawn : public engine::Component {
 public:
  std::vector<int32_t> hits;  // damage of every RpcServerHit that ran here
  void RpcServerHit(int32_t damage) { hits.push_back(damage); }
};

class GameCluster {
 public:
  static constexpr double FRAME = 0.02;

  static roomnet::ServerConfig TestConfig();
  explicit GameCluster(roomnet::ServerConfig config = TestConfig());
  ~GameCluster();

  roomnet::Server& server(size_t i = 0) { return *servers_.at(i); }
  uint16_t port(size_t i = 0) const { return ports_.at(i); }
  // Another server role in this process; returns its index.
  size_t AddServer(roomnet::ServerConfig config);

  // A client World in its menu scene, its manager set to connect to server `masterIndex` and to use
  // server `nameServerIndex` as the name server.
  engine::World& AddClient(const std::string& nickname, size_t masterIndex = 0, size_t nameServerIndex = 0);
  static game::SimpleNetworkManager& Manager(engine::World& w);
  static engine::NetworkService& Net(engine::World& w) { return engine::NetworkService::Get(w); }
  static roomnet::Client& Client(engine::World& w) { return engine::ServiceClient(Net(w)); }

  void Step();
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) Step();
  }
  // Steps until `until` holds; false after maxFrames or realSeconds of wall time.
  bool StepUntil(const std::function<bool()>& until, int maxFrames = 20000, double realSeconds = 5);
  // Services the servers (and the Worlds not listed) for `ms` of wall time without stepping `frozen`.
  void Freeze(engine::World& frozen, int ms);

  // A client connected to the self-hosted master and in the lobby.
  engine::World& InLobby(const std::string& nickname);
  // A complete game client on the build's own scenes, as `arena --connect` starts: the first scene
  // (the menu) loaded and stepped once so the catalogue has indexed its maps and rules, and the game's
  // room manager (made from its "NetworkManager" template when the scene has none) set to connect to
  // server `masterIndex`. Nothing is sent yet.
  engine::World& AddGameClient(const std::string& nickname, size_t masterIndex = 0);
  static game::GameNetworkManager& GameManager(engine::World& w);
  // The objects of the character template in a World, by owner actor.
  static std::vector<engine::NetworkView*> Players(engine::World& w);

  std::vector<std::string> serverLog;
  // Set before AddClient: the room manager the menu scene holds (a SimpleNetworkManager by default),
  // and what the match scene holds besides its start points.
  std::function<game::SimpleNetworkManager*(engine::GameObject&)> addManager;
  std::function<void(engine::World&)> buildMatch;

 private:
  std::vector<std::unique_ptr<roomnet::Server>> servers_;
  std::vector<uint16_t> ports_;
  std::vector<std::unique_ptr<engine::World>> worlds_;
  unsigned nextSeed_ = 11;
};

}  // namespace nettest
