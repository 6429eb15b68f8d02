// --connect HOST:PORT: the window client against a self-hosted arena-server, starting on the online
// screens with the room manager already connecting.
#include <string>

#include "AppOptions.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/network/SimpleNetworkManager.h"

void ConnectOnStart(engine::World& world, const AppOptions& options) {
  if (options.connectHost.empty()) return;
  auto* manager = world.Instance<game::SimpleNetworkManager>();
  if (!manager) {
    engine::Log::Error("--connect: the scene \"{}\" has no room manager", world.activeScene());
    return;
  }
  manager->masterAddress = options.connectHost;
  manager->masterPort = options.connectPort;
  engine::Log::Info("connecting to {}:{}", options.connectHost, options.connectPort);
  manager->ConnectToMaster();
}
