#pragma once
// RoomPropertyLayer: the room manager's layer over the room's and the members' custom properties:
// room writes queued and sent by the master client at most once per updateRoomPropertyInterval,
// typed reads, player-property writes known here before the service confirms them, ready states and
// the teams of players and bots. The tables the manager owns by name (roomData, botsTeams) stay on
// the manager; what this layer adds is its own bookkeeping of unconfirmed player writes.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/network/NetworkTypes.h"

namespace game {

class SimpleNetworkManager;

class RoomPropertyLayer {
 public:
  explicit RoomPropertyLayer(SimpleNetworkManager& manager) : m_(manager) {}

  void SetRoomPropertyValue(const std::string& key, const engine::NetValue& value, bool updateImmediately);
  // Sends the queued values that waited long enough (master client, every frame).
  void SendQueued();
  // The master client's own last write, else the room's value; nullptr outside a room or when absent.
  const engine::NetValue* FindRoomProperty(const std::string& key) const;
  // This client's unconfirmed write, else the service's newest copy of the member, else `player`'s.
  const engine::NetValue* FindPlayerProperty(const std::string& key,
                                             const engine::NetworkPlayer& player) const;
  void SetRoomPlayerPropertyValue(const std::string& key, int32_t actor, const engine::NetValue& value);
  void LogWrongKind(const char* table, const std::string& key, const engine::NetValue& v) const;

  // Ready states and teams.
  void SetPlayerState(uint8_t state);
  void TogglePlayerState();
  int CountPlayerWithState(uint8_t state) const;
  const engine::NetworkPlayer* GetPlayerById(const std::string& id) const;
  void CountTeamPlayers(int& countA, int& countB) const;
  // "1003:1;1004:2;" and back; pieces that are not "id:team" are skipped.
  static std::string EncodeBotsTeams(const std::map<int32_t, uint8_t>& teams);
  static std::map<int32_t, uint8_t> DecodeBotsTeams(const std::string& text);

  // Forgets what this client assumed of one member, or of everyone.
  void ForgetMember(int32_t actor);
  void Clear();

  // Service events.
  void OnPlayerPropertiesUpdate(const engine::NetworkPlayer& player, const engine::NetTable& changed);
  void OnOperationRefused(engine::NetworkOperation operation, int32_t subject);

 private:
  SimpleNetworkManager& m_;
  // Player property writes not yet confirmed by the service, so reads see them at once.
  std::map<int32_t, engine::NetTable> localPlayerProperties_;
  std::map<std::pair<int32_t, std::string>, int> pendingPlayerWrites_;
};

}  // namespace game
