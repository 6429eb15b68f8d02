/*
 * Holds a character's four match counters and connects them to the network, the rule and the
 * display. On the master client a setter passes through SetCounter, which may tell the manager,
 * stores the value and sends it; elsewhere an Rpc receiver stores what arrives. SyncData and
 * OnPlayerEnteredRoom resend the current values. Score, KillCount and their siblings filter the
 * raw counters for display. Name and team are not stored here but looked up at each call, and the
 * local player's character is kept in a per-World service.
 */
#include "game/network/BaseNetworkGameCharacter.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "game/data/GameRuleData.h"
#include "game/network/INetworkGameManager.h"
#include "game/network/NetworkViewExt.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

namespace {

// The local character of one World.
struct LocalCharacter {
  // This reference empties when the character is destroyed, but viewId and rank keep their last
  // values until SetLocalPlayer accepts another character.
  engine::Ref<BaseNetworkGameCharacter> character;
  int32_t viewId = 0;
  int32_t rank = 0;
};

// Returns nullptr when no World is current; the static getters then answer nullptr or 0, and
// SetLocalRank does nothing.
LocalCharacter* CurrentLocal() {
  engine::World* w = engine::World::Current();
  return w ? &w->Service<LocalCharacter>() : nullptr;
}

// Compares instead of subtracting, since a difference of two int32_t values can overflow.
int Compare(int32_t a, int32_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Update calls this every frame, so SetActive runs only on a real change. Empty entries are
// skipped.
void ShowOnly(const std::vector<engine::Ref<engine::GameObject>>& objects, bool show) {
  for (const auto& o : objects)
    if (o && o->activeSelf() != show) o->SetActive(show);
}

}  // namespace

BaseNetworkGameCharacter* BaseNetworkGameCharacter::Local() {
  LocalCharacter* l = CurrentLocal();
  return l ? l->character.Get() : nullptr;
}

int32_t BaseNetworkGameCharacter::LocalViewId() {
  LocalCharacter* l = CurrentLocal();
  return l ? l->viewId : 0;
}

int32_t BaseNetworkGameCharacter::LocalRank() {
  LocalCharacter* l = CurrentLocal();
  return l ? l->rank : 0;
}

void BaseNetworkGameCharacter::SetLocalRank(int32_t rank) {
  if (LocalCharacter* l = CurrentLocal()) l->rank = rank;
}

void BaseNetworkGameCharacter::VisitFields(engine::FieldVisitor& v) {
  NetworkCallbacks::VisitFields(v);
  ARENA_FIELD(v, noTeamObjects);
  ARENA_FIELD(v, teamAObjects);
  ARENA_FIELD(v, teamBObjects);
}

engine::NetworkService& BaseNetworkGameCharacter::net() const {
  return engine::NetworkService::Get(world());
}

// A missing view is logged but does not stop the setup: ViewId then answers 0 and IsMine false.
void BaseNetworkGameCharacter::Awake() {
  networkView_ = GetComponent<engine::NetworkView>();
  if (!networkView_)
    engine::Log::Error("[BaseNetworkGameCharacter] \"{}\" has no networked view", gameObject().name());
  Init();
}

void BaseNetworkGameCharacter::Init() {
  // Fresh counters are 0 already; outside a room there is nobody to tell.
  if (!IsMasterClient() || !net().InRoom()) return;
  // SetCounter ignores unchanged values, so these calls send nothing for counters that are still
  // 0.
  SetScore(0);
  SetKillCount(0);
  SetAssistCount(0);
  SetDieCount(0);
}

void BaseNetworkGameCharacter::Start() {
  if (IsMasterClient()) OnStartServer();
  if (IsMine()) {
    OnStartLocalPlayer();
    SetLocalPlayer();
  }
  OnStartClient();
  // A manager that registered the character first keeps it.
  if (INetworkGameManager* found = FindNetworkGameManager(world())) RegisterNetworkGameManager(found);
}

void BaseNetworkGameCharacter::OnStartServer() {
  SyncData();
}

// The first local character keeps the place while it exists; later ones are ignored. Once it is
// destroyed, the next one takes over and starts with rank 0.
void BaseNetworkGameCharacter::SetLocalPlayer() {
  LocalCharacter& l = world().Service<LocalCharacter>();
  if (l.character) return;
  l.character = this;
  l.viewId = ViewId();
  l.rank = 0;
}

// Sends the raw counters rather than the display values, so each receiver applies the rule's
// zero-when-dead choice itself.
void BaseNetworkGameCharacter::SyncData() {
  if (!IsMasterClient() || !net().InRoom()) return;
  auto* view = networkView();
  OthersRPC(view, &BaseNetworkGameCharacter::RpcUpdateScore, score_);
  OthersRPC(view, &BaseNetworkGameCharacter::RpcUpdateKillCount, killCount_);
  OthersRPC(view, &BaseNetworkGameCharacter::RpcUpdateAssistCount, assistCount_);
  OthersRPC(view, &BaseNetworkGameCharacter::RpcUpdateDieCount, dieCount_);
}

// Addressed to the one player, since the other members already follow the counters through
// SetCounter.
void BaseNetworkGameCharacter::OnPlayerEnteredRoom(const engine::NetworkPlayer& player) {
  if (!IsMasterClient()) return;
  auto* view = networkView();
  TargetRPC(view, &BaseNetworkGameCharacter::RpcUpdateScore, player, score_);
  TargetRPC(view, &BaseNetworkGameCharacter::RpcUpdateKillCount, player, killCount_);
  TargetRPC(view, &BaseNetworkGameCharacter::RpcUpdateAssistCount, player, assistCount_);
  TargetRPC(view, &BaseNetworkGameCharacter::RpcUpdateDieCount, player, dieCount_);
}

void BaseNetworkGameCharacter::OnPlayerActive(const engine::NetworkPlayer& player) {
  OnPlayerEnteredRoom(player);
}

// The team is polled each frame, so the objects follow a change without an event. A team value
// outside the three constants hides all three lists. List an object only once: in two lists it
// could be switched off and on again every frame.
void BaseNetworkGameCharacter::Update() {
  if (INetworkGameManager* manager = NetworkManager()) manager->OnUpdateCharacter(*this);
  const uint8_t team = playerTeam();
  ShowOnly(noTeamObjects, team == TEAM_NONE);
  ShowOnly(teamAObjects, team == TEAM_A);
  ShowOnly(teamBObjects, team == TEAM_B);
}

int32_t BaseNetworkGameCharacter::ViewId() const {
  auto* view = networkView();
  return view ? view->ViewId() : 0;
}

bool BaseNetworkGameCharacter::IsMine() const {
  auto* view = networkView();
  return view && view->IsMine();
}

bool BaseNetworkGameCharacter::IsMasterClient() const {
  // Outside a room there is nobody else to decide: the character is this client's own.
  return !net().InRoom() || net().IsMasterClient();
}

// While another member's call is being handled, CurrentCall names that member as the sender. The
// localApply_ count lets an update made through ApplyLocally pass even then. If no master client
// is known, a remote call is refused.
bool BaseNetworkGameCharacter::SentByMaster() const {
  const engine::RpcCallInfo* call = net().CurrentCall();
  if (!call || localApply_ > 0) return true;
  const engine::NetworkPlayer* master = net().MasterClient();
  return master && master->actorNumber == call->senderActor;
}

// Checks the view's controller, not its owner. Without a view, a remote call is refused.
bool BaseNetworkGameCharacter::SentByController() const {
  const engine::RpcCallInfo* call = net().CurrentCall();
  if (!call || localApply_ > 0) return true;
  auto* view = networkView();
  return view && view->ControllerActor() == call->senderActor;
}

const engine::NetworkPlayer* BaseNetworkGameCharacter::Controller() const {
  auto* view = networkView();
  return view ? net().FindPlayer(view->ControllerActor()) : nullptr;
}

// The factor 10 lets the score outweigh the view id. Score 5 and id 7 against score 3 and id 2
// gives -10 + 1 = -9, so the higher score sorts first. Results run from -11 to 11, so read only
// the sign. Because Score() is the display value, a dead character may rank as if it had 0.
int BaseNetworkGameCharacter::CompareTo(const BaseNetworkGameCharacter& other) const {
  return -10 * Compare(Score(), other.Score()) + Compare(ViewId(), other.ViewId());
}

std::string BaseNetworkGameCharacter::playerName() const {
  auto* view = networkView();
  if (!view) return {};
  const engine::NetworkPlayer* owner = net().FindPlayer(view->OwnerActor());
  return owner ? owner->nickname : std::string();
}

void BaseNetworkGameCharacter::SetPlayerName(const std::string& name) {
  if (!IsMine()) return;
  net().SetNickname(name);
}

// Bots are looked up by view id and players by their owner. A missing view, manager or owner
// counts as no team.
uint8_t BaseNetworkGameCharacter::playerTeam() const {
  auto* view = networkView();
  auto* rooms = world().Instance<SimpleNetworkManager>();
  if (!view || !rooms) return TEAM_NONE;
  if (IsBot()) return rooms->GetBotTeam(view->ViewId());
  const engine::NetworkPlayer* owner = net().FindPlayer(view->OwnerActor());
  return owner ? rooms->GetTeam(*owner) : TEAM_NONE;
}

void BaseNetworkGameCharacter::SetPlayerTeam(uint8_t team) {
  auto* view = networkView();
  auto* rooms = world().Instance<SimpleNetworkManager>();
  if (!view || !rooms) return;
  // The bot branch comes before the IsMine test, which applies to players alone.
  if (IsBot()) {
    rooms->SetBotTeam(view->ViewId(), team);
    return;
  }
  if (!IsMine()) return;
  if (const engine::NetworkPlayer* owner = net().FindPlayer(view->OwnerActor())) rooms->SetTeam(*owner, team);
}

// Raising a score from 3 to 5 reports an increase of 2, stores 5, then sends 5. A fall, such as a
// reset, is stored and sent without a report. A callback must not change the same counter, because
// the assignment after it would overwrite that change. The full value is sent, not the difference,
// so a receiver needs no earlier message to be correct.
void BaseNetworkGameCharacter::SetCounter(int32_t& field, int32_t value,
                                          void (BaseNetworkGameCharacter::*handler)(int32_t),
                                          bool notifyScore, bool notifyKill) {
  if (!IsMasterClient() || field == value) return;
  // The rule hears of a rise before the new value is stored, so it can compare against the old one.
  if (value > field) {
    if (INetworkGameManager* manager = NetworkManager()) {
      if (notifyScore) manager->OnScoreIncrease(*this, value - field);
      if (notifyKill) manager->OnKillIncrease(*this, value - field);
    }
  }
  field = value;
  OthersRPC(networkView(), handler, value);
}

void BaseNetworkGameCharacter::SetScore(int32_t value) {
  SetCounter(score_, value, &BaseNetworkGameCharacter::RpcUpdateScore, true, false);
}
void BaseNetworkGameCharacter::SetKillCount(int32_t value) {
  SetCounter(killCount_, value, &BaseNetworkGameCharacter::RpcUpdateKillCount, false, true);
}
// Assists and deaths pass false for both flags: the manager is not told when they rise.
void BaseNetworkGameCharacter::SetAssistCount(int32_t value) {
  SetCounter(assistCount_, value, &BaseNetworkGameCharacter::RpcUpdateAssistCount, false, false);
}
void BaseNetworkGameCharacter::SetDieCount(int32_t value) {
  SetCounter(dieCount_, value, &BaseNetworkGameCharacter::RpcUpdateDieCount, false, false);
}

// The receivers write the field directly instead of using the setter, so an incoming value is
// neither reported to the rule nor sent on.
void BaseNetworkGameCharacter::RpcUpdateScore(int32_t score) {
  if (SentByMaster()) score_ = score;
}
void BaseNetworkGameCharacter::RpcUpdateKillCount(int32_t killCount) {
  if (SentByMaster()) killCount_ = killCount;
}
void BaseNetworkGameCharacter::RpcUpdateAssistCount(int32_t assistCount) {
  if (SentByMaster()) assistCount_ = assistCount;
}
void BaseNetworkGameCharacter::RpcUpdateDieCount(int32_t dieCount) {
  if (SentByMaster()) dieCount_ = dieCount;
}

// With a raw score of 7, a dead character shows 0 if the rule asks for it; the stored 7 is
// untouched and shows again once the character is alive, unless it was reset. Without a manager or
// rule the raw value is shown.
int32_t BaseNetworkGameCharacter::Displayed(int32_t raw, bool (GameRuleData::*showZero)() const) const {
  INetworkGameManager* manager = NetworkManager();
  GameRuleData* rule = manager ? manager->GetGameRule() : nullptr;
  return rule && IsDead() && (rule->*showZero)() ? 0 : raw;
}

int32_t BaseNetworkGameCharacter::Score() const {
  return Displayed(score_, &GameRuleData::ShowZeroScoreWhenDead);
}
int32_t BaseNetworkGameCharacter::KillCount() const {
  return Displayed(killCount_, &GameRuleData::ShowZeroKillCountWhenDead);
}
int32_t BaseNetworkGameCharacter::AssistCount() const {
  return Displayed(assistCount_, &GameRuleData::ShowZeroAssistCountWhenDead);
}
int32_t BaseNetworkGameCharacter::DieCount() const {
  return Displayed(dieCount_, &GameRuleData::ShowZeroDieCountWhenDead);
}

bool BaseNetworkGameCharacter::CanRespawn(const engine::NetArray& extraParams) {
  INetworkGameManager* manager = NetworkManager();
  return manager ? manager->CanCharacterRespawn(*this, extraParams) : true;
}

bool BaseNetworkGameCharacter::Respawn(const engine::NetArray& extraParams) {
  INetworkGameManager* manager = NetworkManager();
  return manager ? manager->RespawnCharacter(*this, extraParams) : true;
}

// The manager is held as a component reference, so a destroyed manager reads as nullptr; callers
// must check the result.
INetworkGameManager* BaseNetworkGameCharacter::NetworkManager() const {
  return dynamic_cast<INetworkGameManager*>(networkManager_.Get());
}

// Replaces any earlier manager. Passing nullptr, or a manager that is not a Component, clears the
// reference.
void BaseNetworkGameCharacter::RegisterNetworkGameManager(INetworkGameManager* manager) {
  networkManager_ = dynamic_cast<engine::Component*>(manager);
}

// A further counter would need its receiver registered here, and a line in both SyncData and
// OnPlayerEnteredRoom to reach late joiners.
ARENA_REGISTER_RPC(BaseNetworkGameCharacter, RpcUpdateScore);
ARENA_REGISTER_RPC(BaseNetworkGameCharacter, RpcUpdateKillCount);
ARENA_REGISTER_RPC(BaseNetworkGameCharacter, RpcUpdateAssistCount);
ARENA_REGISTER_RPC(BaseNetworkGameCharacter, RpcUpdateDieCount);

}  // namespace game
