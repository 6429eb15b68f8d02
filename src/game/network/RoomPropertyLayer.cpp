/*
 * Keeps the room's and the members' custom properties usable between a write and its arrival at
 * the service. Room writes go into the manager's roomData and leave either at once or in a batch
 * from SendQueued, while player writes are sent immediately and remembered here until they come
 * back. Reads look at these local values first and at the service's tables second. Ready states
 * and team counts are built on top through the manager's typed accessors. The bookkeeping has to
 * be cleared with the room, since actor numbers and queued values belong to one room only.
 */
#include "game/network/RoomPropertyLayer.h"

#include <charconv>
#include <string_view>

#include "engine/core/Log.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

namespace {

// Accepts text only if all of it is one number that fits T: "12x" stops before the end, and "256"
// is out of range for a uint8_t. A rejected "12x" may still have written 12 to out, so callers
// test the result before using it.
template <typename T>
bool ParseDecimal(std::string_view text, T& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

void RoomPropertyLayer::SetRoomPropertyValue(const std::string& key, const engine::NetValue& value,
                                             bool updateImmediately) {
  // Creates the entry on the first write of a key. A later write replaces the value and restarts
  // its wait.
  RoomData& entry = m_.roomData[key];
  entry.Data = value;
  entry.SetDataTime = m_.Now();
  entry.HasUpdate = true;
  // Elsewhere than on the master client in a room the flag stays set, so the value goes out from
  // SendQueued if this client becomes master.
  if (updateImmediately && m_.net().InRoom() && m_.net().IsMasterClient()) {
    entry.HasUpdate = false;
    m_.net().SetRoomProperties({{key, value}});
  }
}

void RoomPropertyLayer::SendQueued() {
  engine::NetworkService& net = m_.net();
  if (!net.InRoom() || !net.IsMasterClient()) return;
  const double now = m_.Now();
  engine::NetTable batch;
  // Ripe keys share one SetRoomProperties call. With an interval of 0.5, a value written at 10.0
  // joins the batch from 10.5 on.
  for (auto& [key, entry] : m_.roomData) {
    // A little slack for the clock's sums of frame steps; a wait is never shortened by a frame.
    if (entry.HasUpdate && now - entry.SetDataTime + 1e-6 >= m_.updateRoomPropertyInterval) {
      batch[key] = entry.Data;
      entry.HasUpdate = false;
    }
  }
  if (!batch.empty()) net.SetRoomProperties(batch);
}

const engine::NetValue* RoomPropertyLayer::FindRoomProperty(const std::string& key) const {
  const engine::NetworkService& net = m_.net();
  if (!net.InRoom()) return nullptr;
  // The master reads its own write even while it is still queued; other clients see only what the
  // service delivered.
  if (net.IsMasterClient()) {
    auto it = m_.roomData.find(key);
    if (it != m_.roomData.end()) return &it->second.Data;
  }
  const engine::NetTable& props = net.CurrentRoom()->properties;
  auto it = props.find(key);
  return it == props.end() ? nullptr : &it->second;
}

void RoomPropertyLayer::LogWrongKind(const char* table, const std::string& key,
                                     const engine::NetValue& v) const {
  engine::Log::Error("[SimpleNetworkManager] {} property \"{}\" holds {}, read as another kind", table, key,
                     v.ToString());
}

const engine::NetValue* RoomPropertyLayer::FindPlayerProperty(const std::string& key,
                                                              const engine::NetworkPlayer& player) const {
  // An unconfirmed write wins, so a value set here reads back at once instead of showing the old
  // one until the service answers.
  auto local = localPlayerProperties_.find(player.actorNumber);
  if (local != localPlayerProperties_.end()) {
    auto it = local->second.find(key);
    if (it != local->second.end()) return &it->second;
  }
  // The service's copy is newer than the one a caller may hold.
  const engine::NetworkPlayer* current = m_.net().FindPlayer(player.actorNumber);
  const engine::NetTable& props = current ? current->properties : player.properties;
  auto it = props.find(key);
  return it == props.end() ? nullptr : &it->second;
}

void RoomPropertyLayer::SetRoomPlayerPropertyValue(const std::string& key, int32_t actor,
                                                   const engine::NetValue& value) {
  // A write the service does not take is not recorded: no confirmation would come to remove it,
  // and reads would keep returning it.
  if (!m_.net().SetPlayerProperties(actor, {{key, value}})) return;
  localPlayerProperties_[actor][key] = value;
  // Counts writes instead of setting a flag, because the same key can be written again before the
  // first write comes back.
  ++pendingPlayerWrites_[{actor, key}];
}

// ------------------------------------------------------------------------------------- ready states

void RoomPropertyLayer::SetPlayerState(uint8_t state) {
  const engine::NetworkPlayer* local = m_.net().InRoom() ? m_.net().LocalPlayer() : nullptr;
  if (!local) {
    engine::Log::Error("Cannot set player state because you are not in room");
    return;
  }
  m_.SetRoomPlayerProperty(SimpleNetworkManager::CUSTOM_PLAYER_STATE, *local, state);
}

void RoomPropertyLayer::TogglePlayerState() {
  const engine::NetworkPlayer* local = m_.net().InRoom() ? m_.net().LocalPlayer() : nullptr;
  if (!local) {
    engine::Log::Error("Cannot toggle player state because you are not in room");
    return;
  }
  // A member without the property reads as 0, so the first toggle makes it 1. Values other than 0
  // and 1 are written back unchanged.
  uint8_t state = m_.GetRoomPlayerProperty<uint8_t>(SimpleNetworkManager::CUSTOM_PLAYER_STATE, *local, 0);
  if (state == 0) {
    state = 1;
  } else if (state == 1) {
    state = 0;
  }
  m_.SetRoomPlayerProperty(SimpleNetworkManager::CUSTOM_PLAYER_STATE, *local, state);
}

// Members that have not written a state count as 0. The result is 0 outside a room.
int RoomPropertyLayer::CountPlayerWithState(uint8_t state) const {
  const engine::NetworkRoom* room = m_.net().InRoom() ? m_.net().CurrentRoom() : nullptr;
  if (!room) return 0;
  int count = 0;
  for (const auto& [actor, player] : room->players) {
    if (m_.GetRoomPlayerProperty<uint8_t>(SimpleNetworkManager::CUSTOM_PLAYER_STATE, player, 0) == state)
      ++count;
  }
  return count;
}

// Returns a pointer into the room's player table, so it must not be kept after the member or the
// room is gone.
const engine::NetworkPlayer* RoomPropertyLayer::GetPlayerById(const std::string& id) const {
  const engine::NetworkRoom* room = m_.net().CurrentRoom();
  if (!room) return nullptr;
  for (const auto& [actor, player] : room->players) {
    if (player.userId == id) return &player;
  }
  return nullptr;
}

// -------------------------------------------------------------------------------------------- teams

void RoomPropertyLayer::CountTeamPlayers(int& countA, int& countB) const {
  countA = 0;
  countB = 0;
  // Without a room only the bots are counted. Members on neither team add to neither number.
  if (const engine::NetworkRoom* room = m_.net().CurrentRoom()) {
    for (const auto& [actor, player] : room->players) {
      const uint8_t team = m_.GetTeam(player);
      if (team == TEAM_A) ++countA;
      if (team == TEAM_B) ++countB;
    }
  }
  // Bots whose objects no longer exist here do not count, even while "BT" still names them.
  for (const auto& [viewId, team] : m_.botsTeams) {
    const engine::NetworkView* view = m_.net().FindView(viewId);
    if (!view || view->gameObject().destroying()) continue;
    if (team == TEAM_B) ++countB;
    if (team == TEAM_A) ++countA;
  }
}

// The team is promoted to int by to_string, so it is written as digits and not as a raw byte.
std::string RoomPropertyLayer::EncodeBotsTeams(const std::map<int32_t, uint8_t>& teams) {
  std::string text;
  for (const auto& [viewId, team] : teams) text += std::to_string(viewId) + ":" + std::to_string(team) + ";";
  return text;
}

std::map<int32_t, uint8_t> RoomPropertyLayer::DecodeBotsTeams(const std::string& text) {
  std::map<int32_t, uint8_t> teams;
  size_t start = 0;
  // The closing ';' of "1003:1;1004:2;" leaves start at 14, the text's size, so one more pass sees
  // an empty piece, finds no colon and ends the loop at 15. Text without a closing ';' is read to
  // its end.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view piece(text.data() + start, end - start);
    const size_t colon = piece.find(':');
    // Exactly two parts: one colon.
    if (colon != std::string_view::npos && piece.find(':', colon + 1) == std::string_view::npos) {
      int32_t viewId = 0;
      uint8_t team = 0;
      if (ParseDecimal(piece.substr(0, colon), viewId) && ParseDecimal(piece.substr(colon + 1), team)) {
        // If an id appears twice, the later piece wins.
        teams[viewId] = team;
      }
    }
    start = end + 1;
  }
  return teams;
}

// ------------------------------------------------------------------------------------- bookkeeping

void RoomPropertyLayer::ForgetMember(int32_t actor) {
  // Values and counts go together: a count left behind would swallow confirmations of later
  // writes.
  localPlayerProperties_.erase(actor);
  std::erase_if(pendingPlayerWrites_, [&](const auto& e) { return e.first.first == actor; });
}

void RoomPropertyLayer::Clear() {
  localPlayerProperties_.clear();
  pendingPlayerWrites_.clear();
}

void RoomPropertyLayer::OnPlayerPropertiesUpdate(const engine::NetworkPlayer& player,
                                                 const engine::NetTable& changed) {
  for (const auto& [key, value] : changed) {
    auto pending = pendingPlayerWrites_.find({player.actorNumber, key});
    // No count means that the change was not written here, or was already forgotten; the service's
    // copy is then what reads return.
    if (pending == pendingPlayerWrites_.end()) continue;
    // After writing 1 and then 0 the count is 2. The confirmation of 1 lowers it to 1 and the
    // local 0 stays, so reads do not flicker back to 1; the second confirmation removes it.
    if (--pending->second > 0) continue;
    // Every write of this key has come back: the service's copy is current again.
    pendingPlayerWrites_.erase(pending);
    auto local = localPlayerProperties_.find(player.actorNumber);
    if (local != localPlayerProperties_.end()) {
      local->second.erase(key);
      if (local->second.empty()) localPlayerProperties_.erase(local);
    }
  }
}

void RoomPropertyLayer::OnOperationRefused(engine::NetworkOperation operation, int32_t subject) {
  if (operation != engine::NetworkOperation::SetPlayerProperties) return;
  // A refused write will never come back: forget what this client assumed of that member.
  ForgetMember(subject);
}

}  // namespace game
