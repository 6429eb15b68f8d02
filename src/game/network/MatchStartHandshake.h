#pragma once
// MatchStartHandshake: the room manager's match start and spawn handshake. The master client starts
// the game by loading the match scene for the room (every member follows through scene
// synchronisation) and marks the room Playing once it has loaded; on every member, once a scene has
// loaded and messages flow again, the manager collects the start points, runs OnOnlineSceneChanged
// and asks the master client (RpcPlayerSceneChanged, its own user id) for permission to spawn, which
// the master answers to that member alone with RpcAddPlayer.
#include <string>

#include "engine/core/Routine.h"
#include "engine/math/Math.h"

namespace game {

class SimpleNetworkManager;

class MatchStartHandshake {
 public:
  explicit MatchStartHandshake(SimpleNetworkManager& manager) : m_(manager) {}

  void StartGame();
  void OnSceneLoaded(const std::string& scene);
  void CollectStartPoints();
  bool RandomStartPoint(engine::Vec3& position, engine::Quat& rotation) const;
  // The master client's side of RpcPlayerSceneChanged.
  void AnswerSceneChanged(const std::string& id);
  // The base spawn of RpcAddPlayer: the character template at a random start point.
  void SpawnCharacter();

 private:
  engine::Routine LoadOnlineSceneRoutine();
  engine::Routine SceneLoadedRoutine(std::string scene);

  SimpleNetworkManager& m_;
};

}  // namespace game
