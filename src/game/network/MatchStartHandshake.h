#pragma once
// MatchStartHandshake: the room manager's match start and spawn handshake. The master client starts
// the game by loading the match scene for the room (every member follows through scene
// synchronisation) and marks the room Playing once it has loaded; on every member, once a scene has
// loaded and messages flow again, the manager collects the start points, runs OnOnlineSceneChanged
// and asks the master client (RpcPlayerSceneChanged, its own user id) for permission to spawn, which
// the master answers to that member alone with RpcAddPlayer.
//
// A request can be lost with the link of the master it went to (a master cut off before the room
// noticed): a member still waiting for its answer asks again when the master client changes, when
// the master is back after a drop, when this member has rejoined, and after SPAWN_ANSWER_WAIT seconds
// without an answer. Repeats are harmless: the master answers only a member that has no character in
// its scene, and a member spawns only on the master client's answer while it waits for one.
#include <cstdint>
#include <string>

#include "engine/core/Routine.h"
#include "engine/math/Math.h"

namespace game {

class SimpleNetworkManager;

class MatchStartHandshake {
 public:
  // Unscaled seconds a member waits for the master client's answer before asking again.
  static constexpr double SPAWN_ANSWER_WAIT = 5;

  explicit MatchStartHandshake(SimpleNetworkManager& manager) : m_(manager) {}

  void StartGame();
  void OnSceneLoaded(const std::string& scene);
  void CollectStartPoints();
  bool RandomStartPoint(engine::Vec3& position, engine::Quat& rotation) const;
  // The master client's side of RpcPlayerSceneChanged.
  void AnswerSceneChanged(const std::string& id);
  // The member's side of RpcAddPlayer: the manager's RpcAddPlayer runs when the master client's answer
  // comes while this member waits for one.
  void ReceiveAddPlayer();
  // The base spawn of RpcAddPlayer: the character template at a random start point.
  void SpawnCharacter();

  // Whether this member has asked for its character on the loaded match scene and not had it yet.
  bool AwaitingSpawn() const { return awaitingSpawn_; }
  // Asks the master client again when still waiting; `why` goes to the log.
  void AskAgain(const char* why);
  // The bounded wait (once a frame).
  void Update();
  // Out of the room: nothing is asked any more.
  void Forget() { awaitingSpawn_ = false; }
  // Whether a character of this actor (not a bot) is in this client's scene.
  bool HasCharacter(int32_t actor) const;

 private:
  engine::Routine LoadOnlineSceneRoutine();
  engine::Routine SceneLoadedRoutine(std::string scene);
  void AskForSpawn();
  // In the room with messages flowing, so that a request can be sent and its answer heard.
  bool CanAsk() const;

  SimpleNetworkManager& m_;
  bool awaitingSpawn_ = false;
  double askedAt_ = 0;  // unscaled seconds of the last request
};

}  // namespace game
