/*
 * Keeps the waiting room screen in step with the network room through event subscriptions held
 * while it is enabled. A full rebuild reads the room's data, clears the lists and makes the member
 * rows again, while smaller events touch one row or only the labels. UpdateRoomData stores the
 * host's key in hostPlayerId_ and rows compare themselves with it, so it has to run before rows
 * are filled. A row sits in one of three maps chosen by the member's team, under the same key that
 * players_ uses.
 */
#include "game/ui/UIWaitingRoom.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/network/NetworkService.h"
#include "engine/ui/Text.h"
#include "game/data/GameInstance.h"
#include "game/data/GameRuleData.h"
#include "game/match/BaseNetworkGameManager.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UITextFormat.h"
#include "game/ui/UIWaitingPlayer.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIWaitingRoom);

namespace {

using RowMap = std::map<std::string, engine::Ref<UIWaitingPlayer>>;

// Does nothing for an unknown key, so callers can try all three maps without knowing which holds
// the row. An entry whose row is already gone is still erased.
void DestroyRow(engine::World& world, RowMap& rows, const std::string& key) {
  const auto it = rows.find(key);
  if (it == rows.end()) return;
  if (UIWaitingPlayer* row = it->second.Get()) world.Destroy(&row->gameObject());
  rows.erase(it);
}

}  // namespace

// Members without a user id share one key, so the maps have room for one of them at a time.
std::string UIWaitingRoom::PlayerKey(const engine::NetworkPlayer& player) {
  return player.userId.empty() ? std::string(SimpleNetworkManager::OFFLINE_USER_ID) : player.userId;
}

void UIWaitingRoom::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, textName);
  ARENA_FIELD(v, textRoomName);
  ARENA_FIELD(v, textPlayerName);
  ARENA_FIELD(v, textSceneName);
  ARENA_FIELD(v, textPlayerCount);
  ARENA_FIELD(v, textRoomState);
  ARENA_FIELD(v, textGameRule);
  ARENA_FIELD(v, textBotCount);
  ARENA_FIELD(v, textMatchTime);
  ARENA_FIELD(v, textMatchKill);
  ARENA_FIELD(v, textMatchScore);
  ARENA_FIELD(v, roomStateWaiting);
  ARENA_FIELD(v, roomStatePlaying);
  ARENA_FIELD(v, waitingPlayerTemplate);
  ARENA_FIELD(v, waitingPlayerListRoot);
  ARENA_FIELD(v, waitingPlayerListContainer);
  ARENA_FIELD(v, waitingPlayerTeamAListRoot);
  ARENA_FIELD(v, waitingPlayerTeamAListContainer);
  ARENA_FIELD(v, waitingPlayerTeamBListRoot);
  ARENA_FIELD(v, waitingPlayerTeamBListContainer);
  ARENA_FIELD(v, hostObjects);
  ARENA_FIELD(v, nonHostObjects);
  ARENA_FIELD(v, hostAlwaysReady);
  ARENA_FIELD(v, autoStartWhenPlayersReadyAtLeast);
  ARENA_FIELD(v, canStartWhenPlayersReadyAtLeast);
}

void UIWaitingRoom::OnEnable() {
  SimpleNetworkManagerShared& events = SimpleNetworkManager::Shared(world());
  // Dropping the old subscriptions first keeps a repeated enabling from handling an event twice.
  subscriptions_.clear();
  subscriptions_.push_back(events.onJoinedRoom.Subscribe([this] { Rebuild(); }));
  subscriptions_.push_back(events.onPlayerConnected.Subscribe([this](const engine::NetworkPlayer& p) {
    // Refreshed before the row is made, because the row checks its player against the host key
    // read here.
    UpdateRoomData();
    CreatePlayer(p);
  }));
  subscriptions_.push_back(events.onPlayerDisconnected.Subscribe([this](const engine::NetworkPlayer& p) {
    UpdateRoomData();
    RemovePlayer(p);
  }));
  subscriptions_.push_back(events.onPlayerPropertiesChanged.Subscribe(
      [this](const engine::NetworkPlayer& p, const engine::NetTable&) {
        // players_ decides, not the row maps: a member can be known without having a row when a
        // container or the template is missing.
        if (players_.count(PlayerKey(p)))
          UpdatePlayer(p);
        else
          CreatePlayer(p);
        engine::NetworkService& net = engine::NetworkService::Get(world());
        auto* manager = world().Instance<SimpleNetworkManager>();
        // Zero turns the automatic start off. The start still passes the check in
        // OnClickStartGame: with 2 here and 4 in canStartWhenPlayersReadyAtLeast, two ready
        // members trigger the call but the match waits for four.
        if (manager && net.IsMasterClient() && autoStartWhenPlayersReadyAtLeast > 0 &&
            manager->CountPlayerWithState(PlayerState::Ready) >= autoStartWhenPlayersReadyAtLeast)
          OnClickStartGame();
      }));
  subscriptions_.push_back(events.onCustomRoomPropertiesChanged.Subscribe([this](const engine::NetTable&) {
    auto* manager = world().Instance<SimpleNetworkManager>();
    const std::string host =
        manager ? manager->GetRoomProperty<std::string>(SimpleNetworkManager::CUSTOM_ROOM_PLAYER_ID, "") : "";
    // hostPlayerId_ still holds the previous host at this point, as UpdateRoomData would overwrite
    // it. A different host makes the row markers and the host objects stale, hence the full
    // rebuild.
    if (host != hostPlayerId_)
      Rebuild();
    else
      UpdateRoomData();
  }));
  subscriptions_.push_back(
      events.onMasterClientSwitched.Subscribe([this](const engine::NetworkPlayer& master) {
        const engine::NetworkPlayer* local = engine::NetworkService::Get(world()).LocalPlayer();
        auto* manager = world().Instance<SimpleNetworkManager>();
        // Only the client that became master marks itself ready. The host markers follow the room
        // property instead, through the handler above.
        if (hostAlwaysReady && manager && local && local->actorNumber == master.actorNumber)
          manager->SetPlayerState(PlayerState::Ready);
      }));
  // Catches up with whatever changed while nothing was subscribed.
  Rebuild();
}

// Only the subscriptions end here; the rows stay until the rebuild of the next enabling replaces
// them.
void UIWaitingRoom::OnDisable() {
  subscriptions_.clear();
}

void UIWaitingRoom::UpdateRoomData() {
  engine::NetworkService& net = engine::NetworkService::Get(world());
  const engine::NetworkRoom* room = net.CurrentRoom();
  auto* manager = world().Instance<SimpleNetworkManager>();
  // Without a room or manager the labels and hostPlayerId_ keep their last values.
  if (!room || !manager) return;
  auto text = [&](const char* key) { return manager->GetRoomProperty<std::string>(key, ""); };
  uitext::SetPlain(textName.Get(), room->name);
  const std::string title = text(SimpleNetworkManager::CUSTOM_ROOM_ROOM_NAME);
  uitext::SetPlain(textRoomName.Get(), title.empty() ? "Untitled" : title);
  uitext::SetPlain(textPlayerName.Get(), text(SimpleNetworkManager::CUSTOM_ROOM_PLAYER_NAME));
  uitext::SetPlain(textSceneName.Get(), BaseNetworkGameInstance::GetMapNameByScene(
                                            text(SimpleNetworkManager::CUSTOM_ROOM_SCENE_NAME)));
  uitext::Set(textPlayerCount.Get(),
              std::to_string(room->PlayerCount()) + "/" + std::to_string(room->maxPlayers));
  const uint8_t state = manager->GetRoomProperty<uint8_t>(SimpleNetworkManager::CUSTOM_ROOM_STATE, 0);
  if (state == static_cast<uint8_t>(RoomState::Playing))
    uitext::Set(textRoomState.Get(), roomStatePlaying);
  else if (state == static_cast<uint8_t>(RoomState::Waiting))
    uitext::Set(textRoomState.Get(), roomStateWaiting);

  const auto& rules = BaseNetworkGameInstance::GameRules();
  const auto found = rules.find(text(BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE));
  // A rule name that is not in the table gives null: the rule title and the list roots then stay
  // as they are, and the four limit labels below are hidden.
  const GameRuleData* rule = found == rules.end() ? nullptr : found->second;
  if (rule) {
    uitext::Set(textGameRule.Get(), rule->title);
    const bool teams = rule->IsTeamGameplay();
    // This switches the visible lists only. CreatePlayer picks a row's list by the member's own
    // team, not by the rule.
    if (engine::GameObject* o = waitingPlayerListRoot.Get()) o->SetActive(!teams);
    if (engine::GameObject* o = waitingPlayerTeamAListRoot.Get()) o->SetActive(teams);
    if (engine::GameObject* o = waitingPlayerTeamBListRoot.Get()) o->SetActive(teams);
  }
  // Null when the manager is of another type; the presence of a limit is then read from the room's
  // properties directly.
  auto* game = dynamic_cast<BaseNetworkGameManager*>(manager);
  const struct {
    engine::Text* text;
    const char* key;
    bool offered;
  } limits[] = {
      {textBotCount.Get(), BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_BOT_COUNT,
       rule && rule->HasOptionBotCount()},
      {textMatchTime.Get(), BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_TIME,
       rule && rule->HasOptionMatchTime()},
      {textMatchKill.Get(), BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_KILL,
       rule && rule->HasOptionMatchKill()},
      {textMatchScore.Get(), BaseNetworkGameManager::CUSTOM_ROOM_GAME_RULE_MATCH_SCORE,
       rule && rule->HasOptionMatchScore()},
  };
  for (const auto& limit : limits) {
    // Value and visibility are decided apart: a missing value keeps the label's old text, while
    // the rule's options alone decide whether the label shows. A stored 12000 reads "12,000".
    const bool present = game ? game->HasRoomValue(limit.key) : room->properties.count(limit.key) > 0;
    if (present) uitext::Set(limit.text, uitext::Grouped(manager->GetRoomProperty<int32_t>(limit.key, 0)));
    uitext::Show(limit.text, limit.offered);
  }
  hostPlayerId_ = text(SimpleNetworkManager::CUSTOM_ROOM_PLAYER_ID);
}

// Destroys every child of the containers, not just rows made here, so anything authored inside a
// container goes too.
void UIWaitingRoom::ClearRows() {
  for (engine::GameObject* container :
       {waitingPlayerListContainer.Get(), waitingPlayerTeamAListContainer.Get(),
        waitingPlayerTeamBListContainer.Get()})
    if (container) {
      // A copy: destroying outside a frame takes the child out of the list at once.
      const std::vector<engine::GameObject*> old = container->transform().children();
      for (engine::GameObject* child : old) world().Destroy(child);
    }
  players_.clear();
  waitingPlayers_.clear();
  teamA_.clear();
  teamB_.clear();
}

// The order matters: room data first for the host key, then the old rows out, then the new ones
// in. Without a room the lists end up empty and the host objects keep their state, but the rebuild
// is still counted.
void UIWaitingRoom::Rebuild() {
  ++rebuildCount_;
  UpdateRoomData();
  ClearRows();
  const engine::NetworkRoom* room = engine::NetworkService::Get(world()).CurrentRoom();
  if (!room) return;
  // The room's member order is the order of actor numbers.
  for (const auto& [actor, player] : room->players) CreatePlayer(player);
  ShowHostObjects();
  MarkReadyWhenHost();
}

// Being host is judged by the key stored in the room's properties, while MarkReadyWhenHost asks
// the network for the master client. With no local player the non-host objects are shown.
void UIWaitingRoom::ShowHostObjects() {
  const engine::NetworkPlayer* local = engine::NetworkService::Get(world()).LocalPlayer();
  const bool host = local && PlayerKey(*local) == hostPlayerId_;
  for (auto& o : hostObjects)
    if (o) o->SetActive(host);
  for (auto& o : nonHostObjects)
    if (o) o->SetActive(!host);
}

void UIWaitingRoom::MarkReadyWhenHost() {
  engine::NetworkService& net = engine::NetworkService::Get(world());
  auto* manager = world().Instance<SimpleNetworkManager>();
  if (hostAlwaysReady && manager && net.InRoom() && net.IsMasterClient())
    manager->SetPlayerState(PlayerState::Ready);
}

void UIWaitingRoom::CreatePlayer(const engine::NetworkPlayer& player) {
  const std::string key = PlayerKey(player);
  // Clearing all three lists first keeps a member to a single row, and lets this method also move
  // a row after a team change.
  DestroyRow(world(), waitingPlayers_, key);
  DestroyRow(world(), teamA_, key);
  DestroyRow(world(), teamB_, key);
  auto* manager = world().Instance<SimpleNetworkManager>();
  const uint8_t team = manager ? manager->GetTeam(player) : TEAM_NONE;
  // A team value other than A or B lands in the plain list, as does a missing manager.
  RowMap& rows = team == TEAM_B ? teamB_ : team == TEAM_A ? teamA_ : waitingPlayers_;
  engine::GameObject* container = team == TEAM_B   ? waitingPlayerTeamBListContainer.Get()
                                  : team == TEAM_A ? waitingPlayerTeamAListContainer.Get()
                                                   : waitingPlayerListContainer.Get();
  // Recorded before the early returns, so the member counts as known even if no row can be made.
  players_[key] = player;
  if (!container || !waitingPlayerTemplate) return;
  UIWaitingPlayer* row = waitingPlayerTemplate.Instantiate(world(), container);
  if (!row) return;
  row->SetData(*this, player);
  // Switched on explicitly, after filling, so a template authored inactive still gives a visible
  // row.
  row->gameObject().SetActive(true);
  rows[key] = row;
}

void UIWaitingRoom::UpdatePlayer(const engine::NetworkPlayer& player) {
  const std::string key = PlayerKey(player);
  auto* manager = world().Instance<SimpleNetworkManager>();
  const uint8_t team = manager ? manager->GetTeam(player) : TEAM_NONE;
  // A row is misplaced when its list no longer fits the team: a key in teamA_ whose member is now
  // in TEAM_B is created anew in the other list. A member without a row is never misplaced, and
  // only its players_ entry is updated.
  const bool misplaced = (waitingPlayers_.count(key) && team != TEAM_NONE) ||
                         (teamA_.count(key) && team != TEAM_A) || (teamB_.count(key) && team != TEAM_B);
  if (misplaced) {
    CreatePlayer(player);
    return;
  }
  players_[key] = player;
  for (RowMap* rows : {&waitingPlayers_, &teamA_, &teamB_})
    if (const auto it = rows->find(key); it != rows->end())
      if (UIWaitingPlayer* row = it->second.Get()) row->SetData(*this, player);
}

// Tries every list instead of asking for the team, since the row may still sit in the list of an
// earlier one.
void UIWaitingRoom::RemovePlayer(const engine::NetworkPlayer& player) {
  const std::string key = PlayerKey(player);
  DestroyRow(world(), waitingPlayers_, key);
  DestroyRow(world(), teamA_, key);
  DestroyRow(world(), teamB_, key);
  players_.erase(key);
}

void UIWaitingRoom::OnClickLeaveRoom() {
  if (auto* manager = world().Instance<SimpleNetworkManager>()) manager->LeaveRoom();
}

void UIWaitingRoom::OnClickStartGame() {
  auto* manager = world().Instance<SimpleNetworkManager>();
  // With the default of 0 the count is never too low, so a start needs no ready member.
  if (!manager || manager->CountPlayerWithState(PlayerState::Ready) < canStartWhenPlayersReadyAtLeast) return;
  manager->StartGame();
}

void UIWaitingRoom::OnClickReady() {
  if (auto* manager = world().Instance<SimpleNetworkManager>()) manager->TogglePlayerState();
}

void UIWaitingRoom::OnClickChangeTeam() {
  // The cast also gives null when there is no manager, so one check covers both cases.
  if (auto* game = dynamic_cast<BaseNetworkGameManager*>(world().Instance<SimpleNetworkManager>()))
    game->ChangePlayerTeam();
}

}  // namespace game
