#include "game/network/MatchStartHandshake.h"

#include <vector>

#include "engine/core/Log.h"
#include "game/network/NetworkViewExt.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/network/SimpleStartPoint.h"

namespace game {

void MatchStartHandshake::StartGame() {
  engine::NetworkService& net = m_.net();
  if (!net.InRoom()) {
    engine::Log::Error("Player not joined room, cannot start game");
    return;
  }
  if (!net.IsMasterClient()) {
    engine::Log::Error("Player is not master client, cannot start game");
    return;
  }
  if (m_.isMatchMaking) {
    if (m_.maxMatchMakingTime > 0 && m_.Now() - m_.startMatchMakingTime >= m_.maxMatchMakingTime) {
      m_.isMatchMaking = false;
      m_.StartRoutine(LoadOnlineSceneRoutine());
      return;
    }
    if (net.CurrentRoom()->PlayerCount() < m_.matchMakingConnections) {
      engine::Log::Error("Player is not enough to start game");
      return;
    }
  }
  m_.isMatchMaking = false;
  m_.StartRoutine(LoadOnlineSceneRoutine());
}

engine::Routine MatchStartHandshake::LoadOnlineSceneRoutine() {
  if (!m_.net().LoadLevel(m_.onlineScene.sceneName)) co_return;
  while (m_.net().LevelLoadingProgress() < 1.f) co_await engine::NextFrame();
  m_.SetRoomProperty(SimpleNetworkManager::CUSTOM_ROOM_STATE, static_cast<uint8_t>(RoomState::Playing));
  CollectStartPoints();
}

void MatchStartHandshake::CollectStartPoints() {
  m_.startPoints.clear();
  for (SimpleStartPoint* p : m_.world().FindObjectsOfType<SimpleStartPoint>()) m_.startPoints.emplace_back(p);
}

bool MatchStartHandshake::RandomStartPoint(engine::Vec3& position, engine::Quat& rotation) const {
  std::vector<SimpleStartPoint*> points;
  for (auto& ref : m_.startPoints) {
    if (ref) points.push_back(ref.Get());
  }
  if (points.empty()) {
    position = engine::Vec3(0, 0, 0);
    rotation = engine::Quat(1, 0, 0, 0);
    return false;
  }
  SimpleStartPoint* p =
      points[static_cast<size_t>(m_.world().random().Range(0, static_cast<int>(points.size())))];
  position = p->position();
  rotation = p->rotation();
  return true;
}

void MatchStartHandshake::OnSceneLoaded(const std::string& scene) {
  m_.LogLine("OnSceneLoaded " + scene);
  m_.StartRoutine(SceneLoadedRoutine(scene));
}

engine::Routine MatchStartHandshake::SceneLoadedRoutine(std::string scene) {
  while (!m_.net().IsMessageQueueRunning()) co_await engine::NextFrame();
  if (m_.offlineScene.sceneName != m_.onlineScene.sceneName && scene == m_.offlineScene.sceneName) co_return;
  if (!m_.net().InRoom()) co_return;
  m_.isMatchMaking = false;
  // Every member spawns at the scene's start points, not only the master client that loaded it.
  CollectStartPoints();
  m_.OnOnlineSceneChanged();
  const engine::NetworkPlayer* local = m_.net().LocalPlayer();
  MasterRPC(m_.networkView(), &SimpleNetworkManager::RpcPlayerSceneChanged,
            local ? local->userId : std::string());
}

void MatchStartHandshake::AnswerSceneChanged(const std::string& id) {
  engine::NetworkService& net = m_.net();
  if (!net.IsMasterClient()) return;
  // A member asks for its own character only: the id must be the sender's own.
  const engine::NetworkPlayer* sender = net.CurrentSender();
  if (!sender || sender->userId != id) {
    engine::Log::Warning(
        "[SimpleNetworkManager] RpcPlayerSceneChanged(\"{}\") from actor {} ignored: not its own user id", id,
        net.CurrentCall() ? net.CurrentCall()->senderActor : 0);
    return;
  }
  const engine::NetworkPlayer* player = m_.GetPlayerById(id);
  if (player) TargetRPC(m_.networkView(), &SimpleNetworkManager::RpcAddPlayer, *player);
}

void MatchStartHandshake::SpawnCharacter() {
  if (m_.characterTemplate.empty()) return;
  engine::Vec3 position;
  engine::Quat rotation;
  m_.RandomStartPoint(position, rotation);
  m_.net().Instantiate(m_.characterTemplate.name(), position, rotation);
}

}  // namespace game
