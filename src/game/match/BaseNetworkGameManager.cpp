/*
 * Keeps the match of a room going: the chosen game rule, the players' teams, the list of
 * characters, the score table, the kill feed and the match clock. The rule's name travels as a
 * room property; once the online scene is loaded, InitGameRule turns it into a rule object and
 * starts it as master or as client. From then on Update sends the master client into ServerUpdate,
 * which ticks the rule and sends scores and clock about once a second, while the other members
 * take them in through the Rpc handlers. ResetMatchState clears the match between rooms and
 * scenes, and the start flags it clears are what let the next match start its rule. When the
 * master client changes, the new one rebuilds the character list from the World and carries on.
 */
#include "game/match/BaseNetworkGameManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/match/BaseNetworkGameRule.h"
#include "game/match/IONetworkGameRule.h"
#include "game/network/NetworkViewExt.h"

namespace game {

// Answers nullptr without a running World, and also when the World's network manager is of another
// type.
BaseNetworkGameManager* BaseNetworkGameManager::Singleton() {
  engine::World* w = engine::World::Current();
  return w ? dynamic_cast<BaseNetworkGameManager*>(w->Instance<SimpleNetworkManager>()) : nullptr;
}

// ------------------------------------------------------------------------------------ rule and room

engine::NetTable BaseNetworkGameManager::GameRuleProperties() const {
  // All five keys are written even without a rule, as an empty name and zeros, so that values of
  // an earlier rule are overwritten and don't stay in the room.
  engine::NetTable props;
  props[CUSTOM_ROOM_GAME_RULE] = engine::NetValue(gameRule_ ? gameRule_->name() : std::string());
  props[CUSTOM_ROOM_GAME_RULE_BOT_COUNT] = engine::NetValue(gameRule_ ? int32_t{gameRule_->botCount} : 0);
  props[CUSTOM_ROOM_GAME_RULE_MATCH_TIME] = engine::NetValue(gameRule_ ? int32_t{gameRule_->matchTime} : 0);
  props[CUSTOM_ROOM_GAME_RULE_MATCH_KILL] = engine::NetValue(gameRule_ ? int32_t{gameRule_->matchKill} : 0);
  props[CUSTOM_ROOM_GAME_RULE_MATCH_SCORE] = engine::NetValue(gameRule_ ? int32_t{gameRule_->matchScore} : 0);
  return props;
}

// Outside a room, or on a member that is not the master client, the choice is only remembered
// here; CreatedRoomProperties puts it into a room this client creates later. The rule is not
// started here: that is the work of InitGameRule.
void BaseNetworkGameManager::SetGameRule(BaseNetworkGameRule* rule) {
  gameRule_ = rule;
  engine::NetworkService& c = net();
  if (!c.InRoom() || !c.IsMasterClient()) return;
  const engine::NetTable props = GameRuleProperties();
  // Read back at once like any value this master client wrote, and sent in one update.
  for (const auto& [key, value] : props) roomData[key] = RoomData{false, Now(), value};
  c.SetRoomProperties(props);
  // The new rule may differ from the old one in whether it has teams, so everybody is assigned
  // again; without team play SetPlayerTeam takes each player out of its team.
  for (const auto& [actor, player] : c.CurrentRoom()->players) SetPlayerTeam(player);
}

// CanAddRoom reads these same five keys from a listed room, so a key added to one belongs in the
// other as well.
std::vector<std::string> BaseNetworkGameManager::GetCustomRoomPropertiesForLobby() const {
  std::vector<std::string> keys = SimpleNetworkManager::GetCustomRoomPropertiesForLobby();
  for (const char* key :
       {CUSTOM_ROOM_GAME_RULE, CUSTOM_ROOM_GAME_RULE_BOT_COUNT, CUSTOM_ROOM_GAME_RULE_MATCH_TIME,
        CUSTOM_ROOM_GAME_RULE_MATCH_KILL, CUSTOM_ROOM_GAME_RULE_MATCH_SCORE})
    keys.emplace_back(key);
  return keys;
}

// A refusal by the base class stands, and then the rule fields of the record are left untouched.
bool BaseNetworkGameManager::CanAddRoom(const engine::NetworkRoomInfo& room, NetworkDiscoveryData& data) {
  if (!SimpleNetworkManager::CanAddRoom(room, data)) return false;
  const engine::NetTable& p = room.properties;
  data.gameRule = engine::TableGet(p, CUSTOM_ROOM_GAME_RULE).AsString();
  data.botCount = engine::TableGet(p, CUSTOM_ROOM_GAME_RULE_BOT_COUNT).AsInt();
  data.matchTime = engine::TableGet(p, CUSTOM_ROOM_GAME_RULE_MATCH_TIME).AsInt();
  data.matchKill = engine::TableGet(p, CUSTOM_ROOM_GAME_RULE_MATCH_KILL).AsInt();
  data.matchScore = engine::TableGet(p, CUSTOM_ROOM_GAME_RULE_MATCH_SCORE).AsInt();
  return true;
}

// Falls back to this manager's own maxConnections when offline, outside a room, or when the room
// states no positive limit. RpcChangePlayerTeam derives the size of a team from it.
int32_t BaseNetworkGameManager::RoomCapacity() const {
  const engine::NetworkRoom* room = net().CurrentRoom();
  if (net().OfflineMode() || !room || room->maxPlayers <= 0) return maxConnections;
  return room->maxPlayers;
}

bool BaseNetworkGameManager::HasRoomValue(const std::string& key) const {
  const engine::NetworkService& c = net();
  const engine::NetworkRoom* room = c.CurrentRoom();
  if (!room) return false;
  // The master client may have written a value that the room's own table does not show yet; it
  // counts as present from the write on.
  if (c.IsMasterClient() && roomData.count(key)) return true;
  return room->properties.count(key) > 0;
}

// Reached both from the scene change and from a property update. A call before the online scene is
// loaded does nothing, because OnOnlineSceneChanged asks again with the name stored in the room.
// An unknown name leaves the current rule in place.
void BaseNetworkGameManager::InitGameRule(const std::string& gameRuleName) {
  BaseNetworkGameRule* rule = BaseNetworkGameRule::Find(gameRuleName);
  if (!rule || !onlineSceneLoaded) return;
  gameRule_ = rule;
  // The rule's client objects live in this manager's World.
  rule->Remember(*this);
  rule->InitialClientObjects();
  if (net().IsMasterClient()) {
    // The start flags make the rule's start hook run once per match although this method may be
    // called several times. masterStarted_ also holds ServerUpdate back, so the rule is not ticked
    // before OnStartMaster has been called.
    if (!masterStarted_) {
      masterStarted_ = true;
      rule->OnStartMaster(*this);
    }
  } else if (!clientStarted_) {
    clientStarted_ = true;
    rule->OnStartClient(*this);
  }
}

// Puts the player into the smaller team, and into team A on a tie: with 2 in A and 1 in B the
// player goes to B, with 1 and 1 to A.
void BaseNetworkGameManager::SetPlayerTeam(const engine::NetworkPlayer& player) {
  if (!net().IsMasterClient()) return;
  if (!gameRule_ || !gameRule_->IsTeamGameplay()) {
    LeaveTeam(player);
    return;
  }
  int countA = 0;
  int countB = 0;
  CountTeamPlayers(countA, countB);
  SetTeam(player, countB < countA ? TEAM_B : TEAM_A);
}

void BaseNetworkGameManager::ChangePlayerTeam() {
  const engine::NetworkPlayer* local = net().LocalPlayer();
  if (!local) return;
  // The member sends its own user id because the master client compares it with the id of the
  // sender and ignores the request when they differ.
  MasterRPC(networkView(), &BaseNetworkGameManager::RpcChangePlayerTeam, local->userId);
}

// Runs on the master client. A direct call from code has no sender to compare with and may
// therefore name any player; a player who is no longer found is skipped.
void BaseNetworkGameManager::RpcChangePlayerTeam(std::string id) {
  engine::NetworkService& c = net();
  if (!c.IsMasterClient()) return;
  // A member moves itself only: the id must be the sender's own.
  if (c.CurrentCall()) {
    const engine::NetworkPlayer* sender = c.CurrentSender();
    if (!sender || sender->userId != id) {
      engine::Log::Warning(
          "[BaseNetworkGameManager] RpcChangePlayerTeam(\"{}\") from actor {} ignored: not its "
          "own user id",
          id, c.CurrentCall()->senderActor);
      return;
    }
  }
  const engine::NetworkPlayer* player = GetPlayerById(id);
  if (!player) return;
  if (!gameRule_ || !gameRule_->IsTeamGameplay()) {
    LeaveTeam(*player);
    return;
  }
  // A switch is allowed only while the other team is below half the capacity, rounded down: in a
  // room for 7 that is 3, so a player of A can go to B while B has at most 2. A player without a
  // team is placed without this limit, by the same tie rule as in SetPlayerTeam.
  const int half = RoomCapacity() / 2;
  int countA = 0;
  int countB = 0;
  CountTeamPlayers(countA, countB);
  const uint8_t team = GetTeam(*player);
  if (team == TEAM_NONE)
    SetTeam(*player, countA > countB ? TEAM_B : TEAM_A);
  else if (team == TEAM_A && countB < half)
    SetTeam(*player, TEAM_B);
  else if (team == TEAM_B && countA < half)
    SetTeam(*player, TEAM_A);
}

// -------------------------------------------------------------------------------------- characters

GameRuleData* BaseNetworkGameManager::GetGameRule() const {
  return gameRule_;
}

// Compares by address, so it finds this very object. The score, kill and update hooks below use it
// to keep characters that were not registered here away from the rule.
bool BaseNetworkGameManager::IsListed(const BaseNetworkGameCharacter& character) const {
  return std::any_of(characters_.begin(), characters_.end(),
                     [&](const engine::Ref<BaseNetworkGameCharacter>& c) { return c.Get() == &character; });
}

// Registering twice is harmless and must stay so: a character listed twice would be counted twice
// and get two rows in the score table.
void BaseNetworkGameManager::RegisterCharacter(BaseNetworkGameCharacter& character) {
  if (IsListed(character)) return;
  character.RegisterNetworkGameManager(this);
  characters_.emplace_back(&character);
}

// Characters that are gone or being destroyed count neither as alive nor as dead, so the two
// counts together can be lower than the length of the list.
int BaseNetworkGameManager::CountAliveCharacters() const {
  return static_cast<int>(std::count_if(characters_.begin(), characters_.end(), [](const auto& c) {
    return c && !c->gameObject().destroying() && !c->IsDead();
  }));
}

int BaseNetworkGameManager::CountDeadCharacters() const {
  return static_cast<int>(std::count_if(characters_.begin(), characters_.end(), [](const auto& c) {
    return c && !c->gameObject().destroying() && c->IsDead();
  }));
}

void BaseNetworkGameManager::OnScoreIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount) {
  if (gameRule_ && IsListed(character)) gameRule_->OnScoreIncrease(character, increaseAmount);
}

void BaseNetworkGameManager::OnKillIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount) {
  if (gameRule_ && IsListed(character)) gameRule_->OnKillIncrease(character, increaseAmount);
}

void BaseNetworkGameManager::OnUpdateCharacter(BaseNetworkGameCharacter& character) {
  if (gameRule_ && IsListed(character)) gameRule_->OnUpdateCharacter(character);
}

bool BaseNetworkGameManager::CanCharacterRespawn(BaseNetworkGameCharacter& character,
                                                 const engine::NetArray& extraParams) {
  // Without a rule nothing here holds a respawn back; RespawnCharacter answers the same way.
  return gameRule_ ? gameRule_->CanCharacterRespawn(character, extraParams) : true;
}

bool BaseNetworkGameManager::RespawnCharacter(BaseNetworkGameCharacter& character,
                                              const engine::NetArray& extraParams) {
  return gameRule_ ? gameRule_->RespawnCharacter(character, extraParams) : true;
}

bool BaseNetworkGameManager::NewPlayer(BaseNetworkGameCharacter& character, int32_t selectHead,
                                       int32_t selectCharacter, const std::vector<int32_t>& selectWeapons,
                                       const std::vector<int32_t>& selectCustomEquipments,
                                       const std::string& extra) {
  // The cast gives nullptr both without a rule and for a rule of another kind, so false tells the
  // caller that no rule has set up the character.
  auto* rule = dynamic_cast<IONetworkGameRule*>(gameRule_);
  if (!rule) return false;
  rule->NewPlayer(character, selectHead, selectCharacter, selectWeapons, selectCustomEquipments, extra);
  return true;
}

// ------------------------------------------------------------------------------ scores and kill feed

namespace {
// What only the master client may tell a member: its own calls, and direct calls from code.
bool FromMaster(const engine::NetworkService& c) {
  const engine::RpcCallInfo* call = c.CurrentCall();
  if (!call) return true;
  // Compared with the master client of this moment: a call from a former master that arrives after
  // the switch is refused, and so is any remote call while no master is known.
  const engine::NetworkPlayer* master = c.MasterClient();
  return master && master->actorNumber == call->senderActor;
}
}  // namespace

// More than a getter: it drops dead entries, reorders characters_ itself and updates the local
// player's rank.
std::vector<NetworkGameScore> BaseNetworkGameManager::GetSortedScores() {
  // Must come before the sort, whose comparison dereferences both entries without a check.
  std::erase_if(characters_, [](const engine::Ref<BaseNetworkGameCharacter>& c) {
    return !c || c->gameObject().destroying();
  });
  // A stable sort on the kept list leaves tied characters in their previous order, so their rows
  // don't swap places from one table to the next.
  std::stable_sort(characters_.begin(), characters_.end(),
                   [](const auto& a, const auto& b) { return a->CompareTo(*b) < 0; });
  std::vector<NetworkGameScore> scores;
  scores.reserve(characters_.size());
  const int32_t localViewId = BaseNetworkGameCharacter::LocalViewId();
  for (const auto& c : characters_) {
    NetworkGameScore row;
    row.viewId = c->ViewId();
    row.playerName = c->playerName();
    row.team = c->playerTeam();
    row.score = c->Score();
    row.killCount = c->KillCount();
    row.assistCount = c->AssistCount();
    row.dieCount = c->DieCount();
    scores.push_back(std::move(row));
    // The row has just been added, so the size of the table is its rank counted from 1: the third
    // row gives rank 3. A local view id of 0 is taken as no local character.
    if (localViewId != 0 && scores.back().viewId == localViewId)
      BaseNetworkGameCharacter::SetLocalRank(static_cast<int32_t>(scores.size()));
  }
  return scores;
}

// Flattens the table to seven values per row, so 2 rows become 14 values. ObjectsToScores reads
// them back by position and by kind; order and types must be changed in both together.
engine::NetArray BaseNetworkGameManager::ScoresToObjects(const std::vector<NetworkGameScore>& scores) {
  engine::NetArray objects;
  objects.reserve(scores.size() * NetworkGameScore::WIRE_VALUES);
  for (const NetworkGameScore& s : scores) {
    objects.emplace_back(s.viewId);
    objects.emplace_back(s.playerName);
    objects.emplace_back(s.team);
    objects.emplace_back(s.score);
    objects.emplace_back(s.killCount);
    objects.emplace_back(s.assistCount);
    objects.emplace_back(s.dieCount);
  }
  return objects;
}

bool BaseNetworkGameManager::ObjectsToScores(int32_t length, const engine::NetArray& objects,
                                             std::vector<NetworkGameScore>& scores) {
  scores.clear();
  // The order of the tests matters. A length of zero or less is refused before it is cast to an
  // unsigned type, and the division proves that the product in the last test cannot overflow. For
  // 2 rows of seven, 13 values fail the division (13 / 7 = 1), while 15 pass it and fail the exact
  // comparison with 14.
  if (length <= 0 || objects.size() / NetworkGameScore::WIRE_VALUES < static_cast<size_t>(length) ||
      objects.size() != static_cast<size_t>(length) * NetworkGameScore::WIRE_VALUES)
    return false;
  for (int32_t i = 0; i < length; ++i) {
    const engine::NetValue* v = &objects[static_cast<size_t>(i) * NetworkGameScore::WIRE_VALUES];
    const int32_t* viewId = v[0].GetInt();
    const std::string* name = v[1].GetString();
    const uint8_t* team = v[2].GetByte();
    const int32_t* score = v[3].GetInt();
    const int32_t* kills = v[4].GetInt();
    const int32_t* assists = v[5].GetInt();
    const int32_t* deaths = v[6].GetInt();
    // One value of the wrong kind rejects the whole table, and the output is emptied so that the
    // caller never sees half of it.
    if (!viewId || !name || !team || !score || !kills || !assists || !deaths) {
      scores.clear();
      return false;
    }
    scores.push_back({*viewId, *name, *team, *score, *kills, *assists, *deaths});
  }
  return true;
}

void BaseNetworkGameManager::UpdateMatchScores() {
  if (!net().IsMasterClient()) return;
  const std::vector<NetworkGameScore> scores = GetSortedScores();
  const auto length = static_cast<int32_t>(scores.size());
  // Offline the handler is called directly; with no remote call in progress FromMaster lets it
  // through, so the table takes the same path as in a networked match.
  if (net().OfflineMode()) {
    RpcUpdateScores(length, ScoresToObjects(scores));
    return;
  }
  AllRPC(networkView(), &BaseNetworkGameManager::RpcUpdateScores, length, ScoresToObjects(scores));
}

void BaseNetworkGameManager::RpcUpdateScores(int32_t length, engine::NetArray objects) {
  // An empty table is dropped without a warning, and the last one received stays in lastScores_.
  if (length == 0 || objects.empty() || !FromMaster(net())) return;
  std::vector<NetworkGameScore> scores;
  if (!ObjectsToScores(length, objects, scores)) {
    engine::Log::Warning(
        "[BaseNetworkGameManager] a score table of {} rows in {} values ignored: not {} values "
        "per row of the right kinds",
        length, objects.size(), NetworkGameScore::WIRE_VALUES);
    return;
  }
  // Other members don't sort their own characters, so their rank comes from the position in the
  // received table: index 0 is rank 1. If the local character has no row, the previous rank stays.
  const int32_t localViewId = BaseNetworkGameCharacter::LocalViewId();
  for (size_t i = 0; i < scores.size(); ++i)
    if (localViewId != 0 && scores[i].viewId == localViewId)
      BaseNetworkGameCharacter::SetLocalRank(static_cast<int32_t>(i + 1));
  lastScores_ = scores;
  UpdateScores(scores);
}

void BaseNetworkGameManager::SendKillNotify(const std::string& killerName, const std::string& victimName,
                                            const std::string& weaponId) {
  if (!net().IsMasterClient()) return;
  if (net().OfflineMode()) {
    RpcKillNotify(killerName, victimName, weaponId);
    return;
  }
  AllRPC(networkView(), &BaseNetworkGameManager::RpcKillNotify, killerName, victimName, weaponId);
}

void BaseNetworkGameManager::RpcKillNotify(std::string killerName, std::string victimName,
                                           std::string weaponId) {
  if (FromMaster(net())) KillNotify(killerName, victimName, weaponId);
}

void BaseNetworkGameManager::RpcMatchStatus(float remainsMatchTime, bool isMatchEnded) {
  if (!FromMaster(net())) return;
  remainsMatchTime_ = remainsMatchTime;
  // The end only ever switches on here: a later status saying "not ended" changes the clock but
  // does not reopen the match. The time of the end is taken once, from this member's own clock.
  if (!isMatchEnded_ && isMatchEnded) {
    isMatchEnded_ = true;
    matchEndedAt_ = Now();
  }
}

void BaseNetworkGameManager::SendMatchStatus() {
  if (!gameRule_) return;
  const float remains = gameRule_->RemainsMatchTime();
  const bool ended = gameRule_->IsMatchEnded();
  // Offline there is nobody to send to, so the values are stored directly. In a room the call goes
  // to the others only, which is why ServerUpdate sets the master client's own clock and end flag
  // itself.
  if (net().OfflineMode()) {
    remainsMatchTime_ = remains;
    if (ended && !isMatchEnded_) {
      isMatchEnded_ = true;
      matchEndedAt_ = Now();
    }
    return;
  }
  OthersRPC(networkView(), &BaseNetworkGameManager::RpcMatchStatus, remains, ended);
}

// ----------------------------------------------------------------------------------------- frames

void BaseNetworkGameManager::Update() {
  SimpleNetworkManager::Update();
  // Once the room has answered the leave (the client goes on towards the master server from there),
  // or it has kept silent too long, the connection ends; ending it inside the answer's own event would
  // not stop the way on to the master server.
  const bool answered = !net().InRoom() && net().State() != engine::NetworkClientState::Leaving;
  if (disconnectWhenLeft_ && (answered || Now() - leaveAskedAt_ >= LEAVE_ANSWER_WAIT)) {
    // Cleared before disconnecting, so that the following frames don't disconnect again.
    disconnectWhenLeft_ = false;
    if (net().IsConnected()) Disconnect();
  }
  if (!net().InRoom()) return;
  if (net().IsMasterClient()) {
    ServerUpdate();
    return;
  }
  // The master client sends the end once; a member that was away then (a drop and rejoin) reads it
  // from the rule's room value, which the rejoin brought back.
  if (!isMatchEnded_ && (masterStarted_ || clientStarted_) && gameRule_ && gameRule_->IsMatchEnded()) {
    // For such a member matchEndedAt_ is the moment it noticed the end, not the moment the match
    // ended.
    isMatchEnded_ = true;
    matchEndedAt_ = Now();
  }
  ClientUpdate();
}

void BaseNetworkGameManager::ServerUpdate() {
  // Nothing runs while the room is still waiting, nor before this client has started the rule or
  // taken it over as the new master client.
  if (GetRoomState() == RoomState::Waiting || !masterStarted_) return;
  const double now = Now();
  if (gameRule_) {
    // The rule is ticked before the check of the end flag, so it goes on receiving OnUpdate after
    // the match has ended; only the sending stops.
    gameRule_->OnUpdate();
    if (isMatchEnded_) return;
    if (gameRule_->IsMatchEnded()) {
      // The final table and status go out once; nothing follows them.
      UpdateMatchScores();
      SendMatchStatus();
      // SendMatchStatus does not reach this client in a room, so its own clock is set here, as in
      // the once-a-second branch below.
      remainsMatchTime_ = gameRule_->RemainsMatchTime();
      isMatchEnded_ = true;
      matchEndedAt_ = now;
      return;
    }
    if (now - updateMatchTime_ >= 1) {
      remainsMatchTime_ = gameRule_->RemainsMatchTime();
      SendMatchStatus();
      // The next second counts from this frame and not from the time the send was due, so the
      // interval stretches to whole frames: with frames 0.3 s apart a status goes out every 1.2 s.
      updateMatchTime_ = now;
    }
  }
  if (isMatchEnded_) return;
  if (now - updateScoreTime_ >= 1) {
    if (!gameRule_ || !gameRule_->IsMatchEnded()) UpdateMatchScores();
    updateScoreTime_ = now;
  }
}

// gameRule_ is kept on purpose: a rule chosen in the menu must survive into the room that is
// created next. The start flags are cleared so that InitGameRule can start the rule again, and the
// zeroed send times make the first table and status due without waiting out an old interval.
void BaseNetworkGameManager::ResetMatchState() {
  characters_.clear();
  lastScores_.clear();
  updateScoreTime_ = 0;
  updateMatchTime_ = 0;
  remainsMatchTime_ = 0;
  matchEndedAt_ = 0;
  isMatchEnded_ = false;
  masterStarted_ = false;
  clientStarted_ = false;
  // A rank belongs to the match it was earned in: leaving the next room must not hand it out again.
  BaseNetworkGameCharacter::SetLocalRank(0);
}

// ----------------------------------------------------------------------------------- service events

engine::NetTable BaseNetworkGameManager::CreatedRoomProperties() {
  engine::NetTable props = SimpleNetworkManager::CreatedRoomProperties();
  // The rule's values are copied over the base class's, so they win on an equal key, and the room
  // carries its rule from the moment it is created.
  for (auto& [key, value] : GameRuleProperties()) props[key] = value;
  return props;
}

void BaseNetworkGameManager::OnCreatedRoom() {
  ResetMatchState();
  SimpleNetworkManager::OnCreatedRoom();
}

// The master client gives itself a team here; players who come later get theirs from it in
// OnPlayerEnteredRoom.
void BaseNetworkGameManager::OnJoinedRoom() {
  if (net().IsMasterClient())
    if (const engine::NetworkPlayer* local = net().LocalPlayer()) SetPlayerTeam(*local);
  SimpleNetworkManager::OnJoinedRoom();
}

// The order matters: the reset clears the start flags of the previous match, without which the
// rule would not be started, and the rule comes last because InitGameRule does nothing until the
// online scene counts as loaded.
void BaseNetworkGameManager::OnOnlineSceneChanged() {
  LogLine("OnOnlineSceneChanged");
  ResetMatchState();
  SimpleNetworkManager::OnOnlineSceneChanged();
  const std::string rule = GetRoomProperty<std::string>(CUSTOM_ROOM_GAME_RULE, "");
  if (!rule.empty()) InitGameRule(rule);
}

void BaseNetworkGameManager::OnRoomPropertiesUpdate(const engine::NetTable& changed) {
  SimpleNetworkManager::OnRoomPropertiesUpdate(changed);
  auto it = changed.find(CUSTOM_ROOM_GAME_RULE);
  // Reacts only when the rule's name is among the changed values; a change of bot count or limits
  // alone does not run InitGameRule.
  if (it != changed.end()) InitGameRule(it->second.AsString());
}

void BaseNetworkGameManager::OnPlayerEnteredRoom(const engine::NetworkPlayer& player) {
  if (net().IsMasterClient()) {
    if (GetRoomState() == RoomState::Playing && gameRule_ && !gameRule_->IsMatchEnded()) {
      // The newcomer needs the clock now, not at the next second.
      TargetRPC(networkView(), &BaseNetworkGameManager::RpcMatchStatus, player, gameRule_->RemainsMatchTime(),
                gameRule_->IsMatchEnded());
      gameRule_->AdjustBots();
    }
    SetPlayerTeam(player);
  }
  SimpleNetworkManager::OnPlayerEnteredRoom(player);
}

// An active player gets the clock at once, as a newcomer does, but neither bots nor teams are
// touched here.
void BaseNetworkGameManager::OnPlayerActive(const engine::NetworkPlayer& player) {
  if (net().IsMasterClient() && GetRoomState() == RoomState::Playing && gameRule_ &&
      !gameRule_->IsMatchEnded())
    TargetRPC(networkView(), &BaseNetworkGameManager::RpcMatchStatus, player, gameRule_->RemainsMatchTime(),
              gameRule_->IsMatchEnded());
  SimpleNetworkManager::OnPlayerActive(player);
}

void BaseNetworkGameManager::OnPlayerLeftRoom(const engine::NetworkPlayer& player) {
  // The base class handles the departure first, and only then is the rule asked to adjust the
  // bots.
  SimpleNetworkManager::OnPlayerLeftRoom(player);
  if (net().IsMasterClient() && GetRoomState() == RoomState::Playing && gameRule_ &&
      !gameRule_->IsMatchEnded())
    gameRule_->AdjustBots();
}

void BaseNetworkGameManager::OnMasterClientSwitched(const engine::NetworkPlayer& master) {
  SimpleNetworkManager::OnMasterClientSwitched(master);
  // A client that is not the new master gives up the flag; should it become master later, it
  // passes through the takeover below again.
  if (master.actorNumber != net().LocalActorNumber()) {
    masterStarted_ = false;
    return;
  }
  // Values this client sent while it was master before are in the room, and the room's are newer.
  std::erase_if(roomData, [](const auto& entry) { return !entry.second.HasUpdate; });
  // The list of a client that was not master may be incomplete, so it is rebuilt from the
  // characters in the World. The rule gets OnMasterChange and not OnStartMaster, because the match
  // is already under way.
  if (GetRoomState() == RoomState::Playing) {
    characters_.clear();
    for (BaseNetworkGameCharacter* c : world().FindObjectsOfType<BaseNetworkGameCharacter>(true))
      RegisterCharacter(*c);
    if (gameRule_) gameRule_->OnMasterChange(*this);
  }
  // Set in a waiting room too; the reset in OnOnlineSceneChanged clears it again before
  // InitGameRule looks at it, so the rule still gets its regular start.
  masterStarted_ = true;
}

// Leaves in two steps: if the leave request was accepted, Update ends the connection once the room
// has answered or LEAVE_ANSWER_WAIT has passed; if not, the connection ends at once. The menu
// scene is set first, so that it is already in place whichever way the connection ends.
void BaseNetworkGameManager::LeaveRoomForMenu(const std::string& menuScene) {
  offlineScene.sceneName = menuScene;
  leaveAskedAt_ = Now();
  disconnectWhenLeft_ = net().LeaveRoom();
  if (!disconnectWhenLeft_) Disconnect();
}

// Starts the farewell, and Quitting is then asked repeatedly until it answers false. Offline or
// unconnected there is nothing to wait for, and quitGoodbye_ is left as it is.
void BaseNetworkGameManager::BeginQuit() {
  isQuitting = true;
  engine::NetworkService& n = net();
  if (!n.IsConnected() || n.OfflineMode()) return;
  // In a room, the leave is a message the room answers; elsewhere there is nobody to wait for.
  quitGoodbye_ = n.InRoom() && n.LeaveRoom();
  if (!quitGoodbye_) n.Disconnect();
}

// True while the room's answer is still awaited. The first call after the answer clears the flag
// and ends the connection, so further calls answer false without doing anything.
bool BaseNetworkGameManager::Quitting() {
  if (!quitGoodbye_) return false;
  engine::NetworkService& n = net();
  if (n.InRoom() || n.State() == engine::NetworkClientState::Leaving) return true;
  quitGoodbye_ = false;
  if (n.IsConnected()) n.Disconnect();
  return false;
}

void BaseNetworkGameManager::OnLeftRoom() {
  // The rule is told before the reset, while the characters and the last scores of the match are
  // still there.
  if (gameRule_) gameRule_->OnStopConnection(*this);
  ResetMatchState();
  SimpleNetworkManager::OnLeftRoom();
}

// Leaving a room and then disconnecting, as LeaveRoomForMenu does, can bring both events, so the
// rule's OnStopConnection has to cope with a second call.
void BaseNetworkGameManager::OnDisconnected(engine::DisconnectCause cause) {
  if (gameRule_) gameRule_->OnStopConnection(*this);
  ResetMatchState();
  SimpleNetworkManager::OnDisconnected(cause);
}

// Every method that is passed to MasterRPC, TargetRPC, OthersRPC or AllRPC above has its entry
// here; a new remote call needs one too.
ARENA_REGISTER_RPC(BaseNetworkGameManager, RpcChangePlayerTeam);
ARENA_REGISTER_RPC(BaseNetworkGameManager, RpcUpdateScores);
ARENA_REGISTER_RPC(BaseNetworkGameManager, RpcKillNotify);
ARENA_REGISTER_RPC(BaseNetworkGameManager, RpcMatchStatus);

}  // namespace game
