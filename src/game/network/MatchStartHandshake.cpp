/*
 * Runs the match start on the master client, and the request and answer by which a member gets its
 * character. StartGame loads the online scene; OnSceneLoaded then starts a routine that collects
 * start points and sends the request through AskForSpawn. The master handles it in
 * AnswerSceneChanged, and the reply reaches ReceiveAddPlayer, which lets the manager spawn. The
 * flag awaitingSpawn_ ties this together: it is set when asking, cleared by an accepted answer, a
 * new scene or Forget, and tested before a repeat goes out or an answer is accepted.
 */
#include "game/network/MatchStartHandshake.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/network/BaseNetworkGameCharacter.h"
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
  // Matchmaking may start on either of two conditions: the time limit has run out, whatever the
  // number of players, or enough players are in the room. With a limit of 30 seconds and 4
  // connections wanted, 2 players are refused at 29 seconds and start at 30. A limit of 0 or less
  // leaves only the player count.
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
  // A refused load ends the routine here, so the room is not marked Playing.
  if (!m_.net().LoadLevel(m_.onlineScene.sceneName)) co_return;
  while (m_.net().LevelLoadingProgress() < 1.f) co_await engine::NextFrame();
  // Written only once loading has reached 1, so the room does not say Playing while the master
  // client is still loading.
  m_.SetRoomProperty(SimpleNetworkManager::CUSTOM_ROOM_STATE, static_cast<uint8_t>(RoomState::Playing));
  CollectStartPoints();
}

void MatchStartHandshake::CollectStartPoints() {
  // Rebuilt from nothing, so points of an earlier scene do not linger and a second call adds no
  // duplicates.
  m_.startPoints.clear();
  for (SimpleStartPoint* p : m_.world().FindObjectsOfType<SimpleStartPoint>()) m_.startPoints.emplace_back(p);
}

bool MatchStartHandshake::RandomStartPoint(engine::Vec3& position, engine::Quat& rotation) const {
  std::vector<SimpleStartPoint*> points;
  // Objects may have gone since the points were collected, so the draw is made among the live ones
  // only.
  for (auto& ref : m_.startPoints) {
    if (ref) points.push_back(ref.Get());
  }
  if (points.empty()) {
    // The outputs are filled in on failure too, so a caller that ignores the result still has a
    // place to spawn at.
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

// The scene name is taken by value because the routine goes on after its caller has returned and a
// reference could dangle across the waits.
engine::Routine MatchStartHandshake::SceneLoadedRoutine(std::string scene) {
  // A request made for the scene before is void: its answer would spawn into this one.
  awaitingSpawn_ = false;
  while (!m_.net().IsMessageQueueRunning()) co_await engine::NextFrame();
  // The menu scene asks for no character. When both settings name the same scene, the name cannot
  // tell them apart and the room check below decides.
  if (m_.offlineScene.sceneName != m_.onlineScene.sceneName && scene == m_.offlineScene.sceneName) co_return;
  if (!m_.net().InRoom()) co_return;
  m_.isMatchMaking = false;
  // Every member spawns at the scene's start points, not only the master client that loaded it.
  CollectStartPoints();
  m_.OnOnlineSceneChanged();
  AskForSpawn();
}

void MatchStartHandshake::AskForSpawn() {
  const engine::NetworkPlayer* local = m_.net().LocalPlayer();
  // Set before the request goes out, so that its answer cannot find the flag still false and be
  // dropped by ReceiveAddPlayer.
  awaitingSpawn_ = true;
  askedAt_ = m_.Now();
  MasterRPC(m_.networkView(), &SimpleNetworkManager::RpcPlayerSceneChanged,
            local ? local->userId : std::string());
}

bool MatchStartHandshake::CanAsk() const {
  const engine::NetworkService& net = m_.net();
  return net.InRoom() && net.IsMessageQueueRunning() && net.LevelLoadingProgress() >= 1.f;
}

void MatchStartHandshake::AskAgain(const char* why) {
  // Events of one frame (a rejoin with a new master) ask once; they all reach the same master.
  if (!awaitingSpawn_ || !CanAsk() || m_.Now() <= askedAt_) return;
  engine::Log::Info("[SimpleNetworkManager] asking the master client again for this member's character: {}",
                    why);
  AskForSpawn();
}

void MatchStartHandshake::Update() {
  // Each request moves askedAt_, which spaces the repeats: after one at 10 seconds, the next from
  // here goes out at 15 or later.
  if (!awaitingSpawn_ || m_.Now() - askedAt_ < SPAWN_ANSWER_WAIT || !CanAsk()) return;
  const engine::NetworkRoom* room = m_.net().CurrentRoom();
  auto master = room->players.find(room->masterClientActor);
  // An absent master hears nothing; its return asks again.
  if (master != room->players.end() && master->second.isInactive) return;
  AskAgain("no answer yet");
}

bool MatchStartHandshake::HasCharacter(int32_t actor) const {
  const std::string& templateName = m_.characterTemplate.name();
  for (engine::NetworkView* view : m_.world().FindObjectsOfType<engine::NetworkView>(true)) {
    // An object being destroyed does not count, or a member that asks while its old character is
    // going would be refused a new one.
    if (view->OwnerActor() != actor || view->gameObject().destroying()) continue;
    if (!templateName.empty() && view->TemplateName() == templateName) return true;
    // The second sign of a character, for objects not made from the configured template. Bots are
    // passed over so that a bot's view owned by this actor does not stand for the member's own
    // character.
    const auto* character = view->GetComponent<BaseNetworkGameCharacter>();
    if (character && !character->IsBot()) return true;
  }
  return false;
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
  if (!player) return;
  // A request asked again (its first answer may have been lost) gets no second character.
  if (HasCharacter(player->actorNumber)) {
    engine::Log::Info(
        "[SimpleNetworkManager] RpcPlayerSceneChanged from actor {} not answered: it has its character",
        player->actorNumber);
    return;
  }
  TargetRPC(m_.networkView(), &SimpleNetworkManager::ReceiveAddPlayer, *player);
}

void MatchStartHandshake::ReceiveAddPlayer() {
  engine::NetworkService& net = m_.net();
  // Null when this runs as a plain local call; the sender check is then skipped, but the check for
  // a pending request still holds.
  const engine::RpcCallInfo* call = net.CurrentCall();
  const engine::NetworkRoom* room = net.CurrentRoom();
  // Only the master client lets a member spawn.
  if (call && room && call->senderActor != room->masterClientActor) {
    engine::Log::Warning("[SimpleNetworkManager] RpcAddPlayer from actor {} ignored: not the master client",
                         call->senderActor);
    return;
  }
  // A second answer to a request asked again, or one nobody asked for: the character is there already.
  if (!awaitingSpawn_) {
    engine::Log::Info("[SimpleNetworkManager] RpcAddPlayer from actor {} ignored: no character asked for",
                      call ? call->senderActor : 0);
    return;
  }
  // Cleared before spawning, so a repeated answer finds nothing pending and makes no second
  // character.
  awaitingSpawn_ = false;
  m_.RpcAddPlayer();
}

void MatchStartHandshake::SpawnCharacter() {
  if (m_.characterTemplate.empty()) return;
  engine::Vec3 position;
  engine::Quat rotation;
  m_.RandomStartPoint(position, rotation);
  m_.net().Instantiate(m_.characterTemplate.name(), position, rotation);
}

}  // namespace game
