// The end of a run with a connection: the room hears this client leave before the process ends. A
// goodbye sent as the process exits can be lost with it (nothing is left to resend it), and the room
// would then hold the slot and the character until its silence limit.
#include <chrono>
#include <thread>

#include "AppOptions.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/match/BaseNetworkGameManager.h"

namespace {

// How long the room may take to answer the leave; a link that gives none in this time is gone anyway.
constexpr auto ROOM_ANSWER_BOUND = std::chrono::milliseconds(1500);
// Then the end of the connection itself: a few cycles for it to go out and be acknowledged.
constexpr auto CLOSE_LINGER = std::chrono::milliseconds(150);
constexpr auto PAUSE = std::chrono::milliseconds(5);
constexpr double FRAME = 1.0 / 60.0;

}  // namespace

void QuitWithGoodbye(engine::World& world) {
  if (world.quitRequested()) return;
  engine::WorldScope scope(world);
  engine::NetworkService& net = engine::NetworkService::Get(world);
  auto* manager = game::BaseNetworkGameManager::Singleton();
  if (manager && net.IsConnected() && !net.OfflineMode()) {
    using Clock = std::chrono::steady_clock;
    manager->BeginQuit();
    const auto start = Clock::now();
    while (manager->Quitting() && Clock::now() - start < ROOM_ANSWER_BOUND) {
      world.Step(FRAME);
      std::this_thread::sleep_for(PAUSE);
    }
    if (manager->Quitting())
      engine::Log::Warning("the room did not answer the leave within {} ms; quitting without it",
                           ROOM_ANSWER_BOUND.count());
    const auto closed = Clock::now();
    while (Clock::now() - closed < CLOSE_LINGER) {
      world.Step(FRAME);
      std::this_thread::sleep_for(PAUSE);
    }
  }
  world.Quit();
}
