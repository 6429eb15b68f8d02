/*
 * Plays a match from values that live in the room. The room-backed getters and setters go through
 * ReadValue and WriteValue, which choose between the room property and the rule's own copy, so the
 * match logic never asks where a value is kept. A start remembers the manager first, because room
 * access, capacity and bots all depend on it; the master client then resets the values and adds
 * bots. From there OnUpdate counts the time down and OnUpdateCharacter compares scores and kills
 * with the limits, and either one can set the end flag and close the room through EndMatch.
 */
#include "game/match/BaseNetworkGameRule.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/character/BotEntity.h"
#include "game/data/GameInstance.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/network/RoomState.h"

namespace game {

namespace {
// The countdown steps once a second of frame times has gathered; sums of frame steps fall a hair short.
constexpr double ONE_SECOND = 1.0 - 1e-6;
}  // namespace

BaseNetworkGameRule* BaseNetworkGameRule::Find(const std::string& name) {
  const auto& rules = BaseNetworkGameInstance::GameRules();
  auto it = rules.find(name);
  // The cast also gives nullptr for a record that has no match behaviour, so callers see the same
  // answer as for an unknown name.
  return it == rules.end() ? nullptr : dynamic_cast<BaseNetworkGameRule*>(it->second);
}

// ------------------------------------------------------------------------------ room-backed values

template <typename T>
T BaseNetworkGameRule::ReadValue(const char* key, const T& own) const {
  BaseNetworkGameManager* m = networkManager();
  // Before the first start there is no manager, and the own copy is the only source.
  if (!m) return own;
  return m->TryGetRoomProperty<T>(key, own).value_or(own);
}

bool BaseNetworkGameRule::CanWrite() const {
  BaseNetworkGameManager* m = networkManager();
  // Outside any room the rule keeps its own copies: there is nobody else to decide.
  return !m || !m->net().InRoom() || m->net().IsMasterClient();
}

template <typename T>
void BaseNetworkGameRule::WriteValue(const char* key, T& own, const T& value) {
  // A refused write leaves the own copy alone too, so a setter called on another member changes
  // nothing at all.
  if (!CanWrite()) return;
  BaseNetworkGameManager* m = networkManager();
  // ReadValue falls back to the own copy, so equality alone does not prove that the room holds the
  // value. A team total of 0 reset to 0 in a fresh room compares equal, yet HasRoomValue is false
  // and the 0 is still sent.
  const bool inRoom = m && m->net().InRoom();
  // A room that has no value yet always gets one, so no member falls back to a copy of its own.
  if (ReadValue(key, own) == value && (!inRoom || m->HasRoomValue(key))) return;
  own = value;
  if (inRoom) m->SetRoomProperty(key, value, true);
}

float BaseNetworkGameRule::MatchTimeCountdown() const {
  return ReadValue(MatchTimeCountdownKey, matchTimeCountdown_);
}
void BaseNetworkGameRule::SetMatchTimeCountdown(float value) {
  WriteValue(MatchTimeCountdownKey, matchTimeCountdown_, value);
}
bool BaseNetworkGameRule::IsMatchEnded() const {
  return ReadValue(IsMatchEndedKey, isMatchEnded_);
}
void BaseNetworkGameRule::SetIsMatchEnded(bool value) {
  WriteValue(IsMatchEndedKey, isMatchEnded_, value);
}
int32_t BaseNetworkGameRule::BotCount() const {
  return ReadValue(BotCountKey, botCountValue_);
}
void BaseNetworkGameRule::SetBotCount(int32_t value) {
  WriteValue(BotCountKey, botCountValue_, value);
}
int32_t BaseNetworkGameRule::MatchTime() const {
  return ReadValue(MatchTimeKey, matchTimeValue_);
}
void BaseNetworkGameRule::SetMatchTime(int32_t value) {
  WriteValue(MatchTimeKey, matchTimeValue_, value);
}
int32_t BaseNetworkGameRule::MatchKill() const {
  return ReadValue(MatchKillKey, matchKillValue_);
}
void BaseNetworkGameRule::SetMatchKill(int32_t value) {
  WriteValue(MatchKillKey, matchKillValue_, value);
}
int32_t BaseNetworkGameRule::MatchScore() const {
  return ReadValue(MatchScoreKey, matchScoreValue_);
}
void BaseNetworkGameRule::SetMatchScore(int32_t value) {
  WriteValue(MatchScoreKey, matchScoreValue_, value);
}
int32_t BaseNetworkGameRule::TeamScoreA() const {
  return ReadValue(TeamScoreAKey, teamScoreA_);
}
void BaseNetworkGameRule::SetTeamScoreA(int32_t value) {
  WriteValue(TeamScoreAKey, teamScoreA_, value);
}
int32_t BaseNetworkGameRule::TeamScoreB() const {
  return ReadValue(TeamScoreBKey, teamScoreB_);
}
void BaseNetworkGameRule::SetTeamScoreB(int32_t value) {
  WriteValue(TeamScoreBKey, teamScoreB_, value);
}
int32_t BaseNetworkGameRule::TeamKillA() const {
  return ReadValue(TeamKillAKey, teamKillA_);
}
void BaseNetworkGameRule::SetTeamKillA(int32_t value) {
  WriteValue(TeamKillAKey, teamKillA_, value);
}
int32_t BaseNetworkGameRule::TeamKillB() const {
  return ReadValue(TeamKillBKey, teamKillB_);
}
void BaseNetworkGameRule::SetTeamKillB(int32_t value) {
  WriteValue(TeamKillBKey, teamKillB_, value);
}

float BaseNetworkGameRule::RemainsMatchTime() const {
  const float countdown = MatchTimeCountdown();
  // A limit below 1 counts as no time limit, the same test OnUpdate makes before it ends a match
  // on time.
  if (HasOptionMatchTime() && MatchTime() >= 1 && countdown > 0 && !IsMatchEnded()) return countdown;
  return 0;
}

// ------------------------------------------------------------------------------------ the room

engine::World* BaseNetworkGameRule::world() const {
  BaseNetworkGameManager* m = networkManager();
  return m ? &m->world() : nullptr;
}

int32_t BaseNetworkGameRule::Capacity() const {
  BaseNetworkGameManager* m = networkManager();
  return m ? m->RoomCapacity() : 0;
}

int32_t BaseNetworkGameRule::MemberCount() const {
  BaseNetworkGameManager* m = networkManager();
  const engine::NetworkRoom* room = m ? m->net().CurrentRoom() : nullptr;
  return room ? room->PlayerCount() : 0;
}

void BaseNetworkGameRule::Remember(BaseNetworkGameManager& manager) {
  networkManager_ = &manager;
}

// ---------------------------------------------------------------------------------- the match

void BaseNetworkGameRule::ResetMatchValues() {
  // The authored limits are copied into the live values, so changes during a match leave the
  // asset's own fields as they were.
  SetBotCount(botCount);
  SetMatchTime(matchTime);
  SetMatchKill(matchKill);
  SetMatchScore(matchScore);
  SetTeamScoreA(0);
  SetTeamScoreB(0);
  SetTeamKillA(0);
  SetTeamKillB(0);
  // Reads the limit back through MatchTime(), so SetMatchTime has to run first; a limit of 180
  // winds the clock to 180.
  SetMatchTimeCountdown(static_cast<float>(MatchTime()));
  SetIsMatchEnded(false);
}

void BaseNetworkGameRule::OnStartClient(BaseNetworkGameManager& manager) {
  Remember(manager);
}

// Takes over the manager and nothing else: a reset here would wind the clock back and clear the
// totals of a running match.
void BaseNetworkGameRule::OnMasterChange(BaseNetworkGameManager& manager) {
  Remember(manager);
}

void BaseNetworkGameRule::OnStartMaster(BaseNetworkGameManager& manager) {
  // Must come before the reset: without a manager the setters would fill only the own copies and
  // the room would get no values.
  Remember(manager);
  matchTimeReduceTimer_ = 0;
  ResetMatchValues();
  // Comes after the reset because it reads the bot count written there.
  AddBots();
}

void BaseNetworkGameRule::OnStopConnection(BaseNetworkGameManager&) {
  // Goes through the same write check as any setter: a member still in the room without being
  // master client changes nothing, while outside a room the own copies return to the authored
  // limits.
  ResetMatchValues();
}

void BaseNetworkGameRule::OnUpdate() {
  engine::World* w = world();
  if (!w) return;
  // Unscaled time keeps the match clock independent of the game's time scale.
  matchTimeReduceTimer_ += w->time().unscaledDeltaTime();
  if (matchTimeReduceTimer_ >= ONE_SECOND && MatchTimeCountdown() > 0) {
    matchTimeReduceTimer_ = 0;
    SetMatchTimeCountdown(MatchTimeCountdown() - 1);
  }
  // Checked after the step, so the update that takes the countdown from 1 to 0 can also end the
  // match. The end flag keeps this branch from running again on later frames.
  if (HasOptionMatchTime() && MatchTime() >= 1 && MatchTimeCountdown() <= 0 && !IsMatchEnded()) {
    SetIsMatchEnded(true);
    EndMatch();
  }
}

void BaseNetworkGameRule::AddTeamValue(BaseNetworkGameCharacter& character, int32_t amount, bool score) {
  // Team totals exist only in team rules, and a character in neither team adds to no total.
  if (!IsTeamGameplay()) return;
  const uint8_t team = character.playerTeam();
  if (team == TEAM_A) {
    if (score)
      SetTeamScoreA(TeamScoreA() + amount);
    else
      SetTeamKillA(TeamKillA() + amount);
  } else if (team == TEAM_B) {
    if (score)
      SetTeamScoreB(TeamScoreB() + amount);
    else
      SetTeamKillB(TeamKillB() + amount);
  }
}

void BaseNetworkGameRule::OnScoreIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount) {
  AddTeamValue(character, increaseAmount, true);
}

void BaseNetworkGameRule::OnKillIncrease(BaseNetworkGameCharacter& character, int32_t increaseAmount) {
  AddTeamValue(character, increaseAmount, false);
}

void BaseNetworkGameRule::OnUpdateCharacter(BaseNetworkGameCharacter& character) {
  if (IsMatchEnded()) return;
  int32_t score = character.Score();
  int32_t kills = character.KillCount();
  // In a team rule the team's totals replace the character's own. With a kill limit of 10, a
  // member with 3 kills ends the match once the team total is 10. A character in neither team is
  // still measured by its own numbers.
  if (IsTeamGameplay()) {
    const uint8_t team = character.playerTeam();
    if (team == TEAM_A) {
      score = TeamScoreA();
      kills = TeamKillA();
    } else if (team == TEAM_B) {
      score = TeamScoreB();
      kills = TeamKillB();
    }
  }
  // As with time, a limit below 1 is no limit; otherwise a score of 0 would reach a limit of 0 at
  // once.
  const bool scoreReached = HasOptionMatchScore() && MatchScore() >= 1 && score >= MatchScore();
  const bool killsReached = HasOptionMatchKill() && MatchKill() >= 1 && kills >= MatchKill();
  if (scoreReached || killsReached) {
    SetIsMatchEnded(true);
    EndMatch();
  }
}

// Touches only the room's listing; the end flag is set separately by the callers.
void BaseNetworkGameRule::EndMatch() {
  BaseNetworkGameManager* m = networkManager();
  if (!m || !m->net().InRoom() || m->net().OfflineMode()) return;
  m->net().SetRoomOpen(false);
  m->net().SetRoomVisible(false);
}

// ------------------------------------------------------------------------------------------ bots

BotEntity* BaseNetworkGameRule::CreateBot() {
  BaseNetworkGameManager* m = networkManager();
  BotEntity* bot = m ? NewBot() : nullptr;
  if (!bot) return nullptr;
  if (IsTeamGameplay()) {
    // The bots made so far count: they fill the smaller team one after another.
    int countA = 0;
    int countB = 0;
    m->CountTeamPlayers(countA, countB);
    // Equal teams give A, so from 0 against 0 successive bots go A, B, A, B as long as each one is
    // counted.
    bot->SetPlayerTeam(countA > countB ? TEAM_B : TEAM_A);
  }
  m->RegisterCharacter(*bot);
  return bot;
}

void BaseNetworkGameRule::AddBots() {
  if (!HasOptionBotCount()) return;
  BaseNetworkGameManager* m = networkManager();
  if (!m) return;
  int32_t count = BotCount();
  const int32_t capacity = Capacity();
  const int32_t members = MemberCount();
  // Members take priority over bots: with a capacity of 8, 2 members and a bot count of 10, 6 bots
  // are made. A negative result simply makes none.
  if (count + members > capacity) count = capacity - members;
  for (int32_t i = 0; i < count; ++i) {
    if (!CreateBot()) break;
  }
}

std::vector<BotEntity*> BaseNetworkGameRule::GetBots() {
  std::vector<BotEntity*> bots;
  engine::World* w = world();
  if (!w) return bots;
  for (BotEntity* bot : w->FindObjectsOfType<BotEntity>(true)) bots.push_back(bot);
  return bots;
}

void BaseNetworkGameRule::AdjustBots() {
  if (!HasOptionBotCount()) return;
  BaseNetworkGameManager* m = networkManager();
  if (!m) return;
  const int32_t players = MemberCount();
  const int32_t capacity = Capacity();
  std::vector<BotEntity*> bots = GetBots();
  int32_t count = static_cast<int32_t>(bots.size());
  while (count > 0 && players + count > capacity) {
    // GetBots lists in creation order, so the newest bot goes first. With a capacity of 8, 6
    // members and 3 bots, one is dropped and 2 stay.
    BotEntity* last = bots[static_cast<size_t>(count - 1)];
    m->net().Destroy(&last->gameObject());
    // The local count drives both loops, so neither relies on the scene list being refreshed after
    // a destroy or a creation.
    --count;
  }
  // Fills only while both the wanted count and the capacity leave room; a bot that cannot be made
  // ends the attempt.
  while (count < BotCount() && players + count < capacity) {
    if (!CreateBot()) break;
    ++count;
  }
}

// The base cannot make bots; content names only the concrete rules.
ARENA_REGISTER_ASSET(BaseNetworkGameRule, GameRuleData);

}  // namespace game
