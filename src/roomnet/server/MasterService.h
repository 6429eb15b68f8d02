#pragma once

#include <map>
#include <random>
#include <set>
#include <string>

#include "roomnet/server/GameService.h"
#include "roomnet/server/ServerCore.h"

namespace roomnet {

// The master role of one region: the lobby and its room list, matchmaking, statistics, and the
// placement of new rooms on the least loaded game server (this process's own, when it has that role,
// or one of those that registered with it).
class MasterService final : public RoomReporter {
 public:
  // local is this process's game server, or null when the master only fronts others.
  MasterService(ServerCore& core, GameService* local);

  void HandleJoinLobby(Connection& c);
  void HandleLeaveLobby(Connection& c);
  void HandleCreate(Connection& c, const CreateRoom& m);
  void HandleJoin(Connection& c, const JoinRoom& m);
  void HandleJoinRandom(Connection& c, const JoinRandomRoom& m);
  void HandleRegister(Connection& c, const RegisterGameServer& m);
  void HandleLink(Connection& link, AnyMessage& message);
  void OnEnterRoom(Connection& c);
  void OnDisconnect(Connection& c);
  void Tick();

  void RoomChanged(const RoomInfoRecord& info) override;
  Statistics CurrentStatistics() const;
  size_t GameServerCount() const { return gameServers_.size(); }

 private:
  static constexpr uint32_t LOCAL = 0;
  static constexpr uint32_t NOWHERE = UINT32_MAX;

  struct Entry {
    RoomInfoRecord info;
    uint32_t host = LOCAL;
    uint64_t sequence = 0;
    bool reserved = false;  // placed on a game server that has not reported it yet
    uint64_t reservedUntilMs = 0;
  };
  struct GameServerEntry {
    PeerId link = 0;
    std::string host;
    uint16_t port = 0;
    uint32_t players = 0, rooms = 0;
    uint32_t placedSinceReport = 0;
    bool draining = false;  // takes no new rooms
  };
  struct PendingAdmission {
    PeerId client = 0;
    JoinGameServer reply;
    uint64_t expiresMs = 0;
  };

  uint32_t ChooseHost() const;
  std::string UniqueName();
  std::string NewTicket();
  void Admit(Connection& c, uint32_t host, Operation op, const std::string& roomName);
  void MarkDirty(const RoomInfoRecord& info) { dirty_[info.name] = info; }
  void SendRoomList(const std::vector<RoomInfoRecord>& rooms, bool full, PeerId only);
  void RemoveHostRooms(uint32_t host);
  void Upsert(const RoomInfoRecord& info, uint32_t host);

  ServerCore& core_;
  GameService* local_;
  std::map<std::string, Entry> directory_;
  std::map<std::string, RoomInfoRecord> dirty_;
  std::set<PeerId> lobby_;
  std::map<uint32_t, GameServerEntry> gameServers_;
  std::map<std::string, PendingAdmission> admissions_;
  uint32_t nextGameServerId_ = 1;
  uint64_t nextSequence_ = 1;
  uint64_t lastLobbyUpdateMs_ = 0, lastStatisticsMs_ = 0;
  std::mt19937_64 random_;
};

}  // namespace roomnet
