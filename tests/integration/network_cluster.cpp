/*
 * Runs real room servers and several game clients in one process and moves them forward together
 * in small steps. AddServer starts a server and records its port, and AddClient and AddGameClient
 * build a World pointed at those ports without connecting it. Step then services the servers,
 * advances the Worlds by one frame and services the servers again, and the waiting helpers repeat
 * that until a condition or a limit is met. Client frames use virtual time while the limits use
 * wall time, so a wait can end on either.
 */
#include "network_cluster.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkTransform.h"
#include "engine/network/RpcRegistry.h"
#include "game/GameRuntime.h"
#include "game/OfflineMatch.h"
#include "game/network/SimpleStartPoint.h"
#include "support/TestServerConfig.h"

namespace nettest {

ARENA_REGISTER_COMPONENT(NetTestPawn);
ARENA_REGISTER_RPC(NetTestPawn, RpcServerHit);

namespace {

// The settings are applied after `addManager` has run, so a custom manager gets the same scenes,
// template and address as the default one. The callback must not return null, because its result
// is used at once.
bool BuildMenu(engine::World& w, std::string&, uint16_t masterPort,
               const std::function<game::SimpleNetworkManager*(engine::GameObject&)>& addManager) {
  engine::GameObject* o = w.CreateObject("NetworkManager");
  auto* m = addManager ? addManager(*o) : o->AddComponent<game::SimpleNetworkManager>();
  m->isLog = true;
  m->offlineScene.sceneName = MENU_SCENE;
  m->onlineScene.sceneName = MATCH_SCENE;
  m->characterTemplate = engine::TemplateRef<>(PLAYER_TEMPLATE);
  m->masterAddress = "127.0.0.1";
  m->masterPort = masterPort;
  w.CreateObject("MenuCamera");
  return true;
}

bool BuildMatch(engine::World& w, std::string&, const std::function<void(engine::World&)>& extra) {
  const engine::Vec3 points[] = {{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}};
  for (const engine::Vec3& p : points) {
    engine::GameObject* o = w.CreateObject("StartPoint");
    o->transform().SetPosition(p);
    o->AddComponent<game::SimpleStartPoint>();
  }
  w.CreateObject("Floor");
  // The extra content is built last, so it can rely on the start points and the floor being there.
  if (extra) extra(w);
  return true;
}

engine::GameObject* BuildPlayer(engine::World& w) {
  engine::GameObject* o = w.CreateObject(PLAYER_TEMPLATE);
  o->AddComponent<engine::NetworkView>();
  o->AddComponent<engine::NetworkTransform>();
  o->AddComponent<NetTestPawn>();
  return o;
}

engine::GameObject* BuildBot(engine::World& w) {
  engine::GameObject* o = w.CreateObject(BOT_TEMPLATE);
  o->AddComponent<engine::NetworkView>();
  return o;
}

}  // namespace

roomnet::ServerConfig GameCluster::TestConfig() {
  return testsupport::TestServerConfig();
}

GameCluster::GameCluster(roomnet::ServerConfig config) {
  AddServer(std::move(config));
}

GameCluster::~GameCluster() {
  // The clients go first, while their servers still exist. One more service pass lets the servers
  // handle what the departing clients sent, and then the servers go too.
  worlds_.clear();
  for (auto& s : servers_) s->Service(0);
  servers_.clear();
}

// Replaces any log callback in the config with one that fills `serverLog`. Servers and ports are
// appended together, so the returned index fits both lists.
size_t GameCluster::AddServer(roomnet::ServerConfig config) {
  config.log = [this](roomnet::LogLevel, const std::string& line) { serverLog.push_back(line); };
  auto server = std::make_unique<roomnet::Server>(std::move(config));
  std::string error;
  EXPECT_TRUE(server->Start(&error)) << error;
  // The port is chosen when the server starts, so it can only be read after Start.
  ports_.push_back(server->Port());
  servers_.push_back(std::move(server));
  return servers_.size() - 1;
}

engine::World& GameCluster::AddClient(const std::string& nickname, size_t masterIndex,
                                      size_t nameServerIndex) {
  // Worlds are held by pointer, so references handed out earlier stay valid when the vector grows.
  worlds_.push_back(std::make_unique<engine::World>());
  engine::World& w = *worlds_.back();
  game::ClientOptions options;
  options.inMemoryPreferences = true;
  // Seeds count up from 11, so clients differ from one another but repeat from run to run.
  options.seed = nextSeed_++;
  EXPECT_TRUE(game::SetUpClient(w, options));
  auto& net = Net(w);
  net.settings().nameServerPort = port(nameServerIndex);
  net.settings().client.connectTimeoutMs = 2000;
  net.settings().client.pingIntervalMs = 100;
  net.SetNickname(nickname);
  net.RegisterTemplate(PLAYER_TEMPLATE, BuildPlayer);
  net.RegisterTemplate(BOT_TEMPLATE, BuildBot);
  const uint16_t masterPort = port(masterIndex);
  // The scene builders keep copies of the port and of both callbacks. Changing `addManager` or
  // `buildMatch` later affects only clients added afterwards.
  w.RegisterScene(MENU_SCENE,
                  [masterPort, addManager = addManager](engine::World& world, std::string& error) {
                    return BuildMenu(world, error, masterPort, addManager);
                  });
  w.RegisterScene(MATCH_SCENE, [extra = buildMatch](engine::World& world, std::string& error) {
    return BuildMatch(world, error, extra);
  });
  w.LoadScene(MENU_SCENE);
  return w;
}

game::SimpleNetworkManager& GameCluster::Manager(engine::World& w) {
  auto* m = w.Instance<game::SimpleNetworkManager>();
  EXPECT_NE(m, nullptr);
  return *m;
}

void GameCluster::Step() {
  // Servicing on both sides of the frame lets clients read waiting answers and has their new
  // packets handled within the same round.
  for (auto& s : servers_) s->Service(0);
  for (auto& w : worlds_) w->Step(FRAME);
  for (auto& s : servers_) s->Service(0);
  std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// The condition is tested before the first step, so one that already holds costs no frame, and
// once more after the loop, so the last step counts. It may run many times and should tolerate
// that.
bool GameCluster::StepUntil(const std::function<bool()>& until, int maxFrames, double realSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(realSeconds * 1000));
  for (int i = 0; i < maxFrames; ++i) {
    if (until()) return true;
    Step();
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  return until();
}

// Loops on wall time, not on a frame count. The other Worlds keep running so that they do not fall
// silent as well.
void GameCluster::Freeze(engine::World& frozen, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    for (auto& s : servers_) s->Service(0);
    for (auto& w : worlds_) {
      if (w.get() != &frozen) w->Step(FRAME);
    }
    for (auto& s : servers_) s->Service(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

engine::World& GameCluster::InLobby(const std::string& nickname) {
  engine::World& w = AddClient(nickname);
  Manager(w).ConnectToMaster();
  EXPECT_TRUE(StepUntil([&] { return Client(w).InLobby(); })) << nickname << " did not reach the lobby";
  return w;
}

engine::World& GameCluster::AddGameClient(const std::string& nickname, size_t masterIndex) {
  worlds_.push_back(std::make_unique<engine::World>());
  engine::World& w = *worlds_.back();
  game::ClientOptions options;
  options.inMemoryPreferences = true;
  options.seed = nextSeed_++;
  EXPECT_TRUE(game::SetUpClient(w, options));
  // The scene load and the step below run with this World as the current one.
  engine::WorldScope scope(w);
  auto& net = Net(w);
  // Unlike in AddClient, one server index serves as both master and name server here.
  net.settings().nameServerPort = port(masterIndex);
  net.settings().client.connectTimeoutMs = 2000;
  net.settings().client.pingIntervalMs = 100;
  net.SetNickname(nickname);
  EXPECT_TRUE(w.LoadScene(w.FirstScene())) << "the first scene " << w.FirstScene();
  w.Step(FRAME);
  game::GameNetworkManager* manager = game::NetworkGameManagerFor(w);
  EXPECT_NE(manager, nullptr) << "no room manager for " << nickname;
  if (manager) {
    manager->masterAddress = "127.0.0.1";
    manager->masterPort = port(masterIndex);
  }
  return w;
}

game::GameNetworkManager& GameCluster::GameManager(engine::World& w) {
  engine::WorldScope scope(w);
  auto* m = game::GameNetworkManager::Singleton();
  EXPECT_NE(m, nullptr);
  return *m;
}

std::vector<engine::NetworkView*> GameCluster::Players(engine::World& w) {
  std::vector<engine::NetworkView*> out;
  for (engine::NetworkView* v : w.FindObjectsOfType<engine::NetworkView>()) {
    // Objects already marked for destruction can still be found, so they are left out of the
    // count.
    if (v->TemplateName() == PLAYER_TEMPLATE && !v->gameObject().destroying()) out.push_back(v);
  }
  return out;
}

}  // namespace nettest
