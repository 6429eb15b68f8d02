#include "common/NetworkBotSession.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/OfflineMatch.h"
#include "game/data/GameInstance.h"
#include "game/data/PlayerSave.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/GameNetworkManager.h"
#include "game/network/BaseNetworkGameCharacter.h"
#include "game/network/RoomState.h"

namespace {

// The client gives up after its own connect timeout first, with the cause; this is the backstop.
constexpr double CONNECT_TIMEOUT = 15;
// How long the lobby's room list may take to show the room before a missing room is created.
constexpr double ROOM_LIST_WAIT = 2;
// A match whose scene and own character are not there after this long never started.
constexpr double START_TIMEOUT = 30;

}  // namespace

bool NetworkBotSession::Begin(engine::World& world, const Settings& settings, std::string& badInput) {
  engine::WorldScope scope{world};
  world_ = &world;
  settings_ = settings;
  auto* catalogue = game::GameInstance::Singleton();
  if (!catalogue || catalogue->maps.empty()) {
    engine::Log::Error("the scene \"{}\" has no catalogue of maps and rules to play", world.activeScene());
    return false;
  }
  // A room to create is checked before anything goes over the wire.
  const std::string map = settings.map.empty() ? catalogue->maps.front().scene.sceneName : settings.map;
  const game::OfflineMatchChoice choice = game::ChooseOfflineMatch(map, settings.rule);
  if (!choice.ok()) {
    badInput = choice.error;
    return false;
  }
  manager_ = game::NetworkGameManagerFor(world);
  if (!manager_) return false;
  net_ = &engine::NetworkService::Get(world);
  if (!settings.nickname.empty())
    net_->SetNickname(settings.nickname);
  else if (const std::string saved = game::PlayerSave::GetPlayerName(); !saved.empty())
    net_->SetNickname(saved);
  else
    net_->SetNickname("Bot");
  scene_ = choice.map->scene.sceneName;

  // The room to create, should the lobby not list it: set now, sent only by CreateRoom.
  game::BaseNetworkGameRule& rule = *choice.rule;
  const int bots = game::SetMatchBots(*manager_, rule, settings.bots);
  if (settings.capacity > manager_->maxConnections)
    manager_->maxConnections = static_cast<uint8_t>(std::min(settings.capacity, 255));
  if (settings.matchSeconds > 0 && (rule.matchTime <= 0 || rule.matchTime > settings.matchSeconds))
    rule.matchTime = static_cast<int>(settings.matchSeconds + 0.5);
  manager_->onlineScene.sceneName = scene_;
  manager_->roomName = settings.room;
  manager_->SetGameRule(&rule);
  engine::Log::Debug("a room made here would play {} on {} with {} bots", rule.name(), scene_, bots);

  auto& events = manager_->shared();
  onError_ = events.onConnectionError.Subscribe([this](engine::DisconnectCause cause) {
    Fail(std::string("connection ended: ") + engine::DisconnectCauseName(cause));
  });
  onDisconnected_ = events.onDisconnected.Subscribe([this] { Fail("disconnected by the server"); });
  onRoomError_ = events.onRoomConnectError.Subscribe([this](uint16_t code, const std::string& message) {
    Fail("the room refused: " + message + " (code " + std::to_string(code) + ")");
  });
  onList_ = events.onReceivedRoomListUpdate.Subscribe(
      [this](const std::vector<game::NetworkDiscoveryData>&) { listed_ = true; });

  manager_->masterAddress = settings.host;
  manager_->masterPort = settings.port;
  engine::Log::Info("connecting to arena-server at {}:{} as {}", settings.host, settings.port,
                    net_->Nickname());
  phase_ = Phase::Connecting;
  phaseStart_ = Clock::now();
  // A connection that cannot even start (a host name that does not resolve) fails at once, by its event.
  manager_->ConnectToMaster();
  return true;
}

game::BaseNetworkGameRule* NetworkBotSession::rule() const {
  return manager_ ? dynamic_cast<game::BaseNetworkGameRule*>(manager_->gameRule()) : nullptr;
}

double NetworkBotSession::Since(Clock::time_point t) const {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double NetworkBotSession::MatchSeconds() const {
  return phase_ == Phase::Playing || phase_ == Phase::Ended || phase_ == Phase::Eliminated
             ? Since(matchStart_)
             : 0;
}

void NetworkBotSession::Fail(const std::string& why) {
  if (phase_ == Phase::Failed || phase_ == Phase::Ended || phase_ == Phase::Eliminated) return;
  failure_ = phase_ == Phase::Connecting ? "could not reach arena-server at " + settings_.host + ":" +
                                               std::to_string(settings_.port) + ": " + why
                                         : why;
  phase_ = Phase::Failed;
}

void NetworkBotSession::FindOrCreateRoom() {
  const game::NetworkDiscoveryData* room = nullptr;
  if (!settings_.room.empty()) {
    for (const auto& [serviceName, entry] : manager_->Rooms())
      if (entry.roomName == settings_.room) room = &entry;
    if (!room) {
      auto it = manager_->Rooms().find(settings_.room);
      if (it != manager_->Rooms().end()) room = &it->second;
    }
    if (!room && Since(phaseStart_) < ROOM_LIST_WAIT) return;  // the list may be on its way
  }
  phase_ = Phase::Starting;
  phaseStart_ = Clock::now();
  if (room) {
    if (room->hasPassword()) {
      Fail("the room \"" + settings_.room + "\" asks for a password");
      return;
    }
    scene_ = room->sceneName;
    engine::Log::Info("joining room \"{}\": {} on {}, {}/{} members", settings_.room, room->gameRule,
                      room->sceneName, room->numPlayers, room->maxPlayers);
    manager_->JoinRoom(room->name);
    return;
  }
  if (!settings_.room.empty() && !listed_)
    engine::Log::Warning("no room list from the server yet; creating the room \"{}\"", settings_.room);
  creator_ = true;
  engine::Log::Info("creating room \"{}\": {} on {}", settings_.room, rule() ? rule()->name() : "", scene_);
  manager_->CreateRoom();
}

void NetworkBotSession::Update() {
  if (!world_) return;
  engine::WorldScope scope{*world_};
  switch (phase_) {
    case Phase::Connecting:
      if (net_->InLobby()) {
        phase_ = Phase::FindingRoom;
        phaseStart_ = Clock::now();
      } else if (Since(phaseStart_) > CONNECT_TIMEOUT) {
        Fail("no answer");
      }
      break;
    case Phase::FindingRoom:
      FindOrCreateRoom();
      break;
    case Phase::Starting:
      if (net_->InRoom() && !inRoomSeen_) {
        inRoomSeen_ = true;
        engine::Log::Info("in room \"{}\" (service name {}) as actor {}{}", settings_.room,
                          net_->CurrentRoom()->name, net_->LocalActorNumber(),
                          net_->IsMasterClient() ? ", master client" : "");
        manager_->SetPlayerState(game::PlayerState::Ready);
        inRoomAt_ = Clock::now();
      }
      // A waiting room starts when its host says so (the list may show a room's state late).
      if (inRoomSeen_ && !net_->IsMasterClient()) {
        const bool waiting =
            manager_->GetRoomProperty<uint8_t>(game::SimpleNetworkManager::CUSTOM_ROOM_STATE, 0) ==
            static_cast<uint8_t>(game::RoomState::Waiting);
        if (waiting && !waitingRoom_ && Since(inRoomAt_) > 2) {
          waitingRoom_ = true;
          engine::Log::Info("waiting for the host to start the match");
        }
        if (!waiting) waitingRoom_ = false;
      }
      if (world_->activeScene() == scene_ && (manager_->MasterStarted() || manager_->ClientStarted()) &&
          game::BaseNetworkGameCharacter::Local()) {
        phase_ = Phase::Playing;
        matchStart_ = Clock::now();
        pilot_.Drive(*world_);
        break;
      }
      // Anything but a waiting room has started by now.
      if (!waitingRoom_ && Since(phaseStart_) > START_TIMEOUT)
        Fail("the match on " + scene_ + " did not start within " +
             std::to_string(static_cast<int>(START_TIMEOUT)) + " seconds");
      break;
    case Phase::Playing:
      pilot_.Drive(*world_);
      // A drop is not the end: the room layer reconnects and rejoins by itself, and a rejoin it gives up
      // ends the connection (the error event fails the session with its cause).
      if (manager_->IsMatchEnded()) {
        phase_ = Phase::Ended;
      } else if (!net_->InRoom() && !net_->IsReconnecting()) {
        if (localDead_)
          phase_ = Phase::Eliminated;
        else
          Fail("no longer in the room");
      } else if (auto* local = game::BaseNetworkGameCharacter::Local()) {
        localDead_ = local->IsDead();
      }
      break;
    case Phase::Ended:
    case Phase::Eliminated:
    case Phase::Failed:
      break;
  }
}

void NetworkBotSession::Leave() {
  if (!world_) return;
  engine::WorldScope scope{*world_};
  onError_.Unsubscribe();
  onDisconnected_.Unsubscribe();
  onRoomError_.Unsubscribe();
  manager_->isQuitting = true;  // leaving now is no failure and needs no menu
  net_->Disconnect();
}
