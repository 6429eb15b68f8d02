#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "roomnet/server/Room.h"
#include "roomnet/server/ServerCore.h"

namespace roomnet {

// Told whenever what the lobby sees of a hosted room changes (including its removal).
class RoomReporter {
 public:
  virtual ~RoomReporter() = default;
  virtual void RoomChanged(const RoomInfoRecord& info) = 0;
};

// The game-server role: hosts rooms and runs the in-room messages of their members.
class GameService {
 public:
  explicit GameService(ServerCore& core) : core_(core) {}

  // The master in this process, or the link that reports to a master elsewhere.
  void SetReporter(RoomReporter* reporter) { reporter_ = reporter; }

  Room* Find(const std::string& name);
  size_t RoomCount() const { return rooms_.size(); }
  size_t PlayerCount() const;
  std::vector<RoomInfoRecord> AllRooms() const;

  // Checks the parts of a create request that do not depend on where the room goes; None when fine.
  RoomError CheckCreate(const Connection& c, const CreateRoom& m, std::string* message) const;
  // Creates the room under name (unique: checked by the master) and makes c its first member.
  void Create(Connection& c, const CreateRoom& m, const std::string& name);
  // Lets c into the room if it may; password null for random joins. Refusals name op.
  void JoinExisting(Connection& c, Room& room, const Table& playerProperties, const std::string* password,
                    Operation op);

  // Admissions issued by a master in another process for clients it sends here.
  void AddTicket(const ExpectClient& m);
  void CreateWithTicket(Connection& c, const CreateRoom& m);
  void JoinWithTicket(Connection& c, const JoinRoom& m);

  // A message of a member of a room hosted here; raw is the message's bytes as received.
  void HandleInRoom(Connection& c, AnyMessage& message, std::span<const uint8_t> raw);
  void Leave(Connection& c);
  // unexpected: the connection timed out or broke (not a leave on purpose); a room with a grace
  // period keeps the member's slot for its return.
  void OnDisconnect(Connection& c, bool unexpected);
  // Takes back a kept slot with the ticket handed out at the member's last join.
  void Rejoin(Connection& c, const RejoinRoom& m);
  // Every room write that reaches a member's connection is counted, whether the room then takes it,
  // refuses it or the rate limit drops it: the member's count of what it sent matches this one.
  static void CountWrite(Connection& c, const AnyMessage& message);
  // After a ping: tells a member holding a ticket how many of its writes the room has, when it moved.
  void AckWrites(Connection& c);

  // Reports lobby-visible changes and forgets expired tickets.
  void Tick();

  // A draining game server creates no new rooms; joins into its rooms go on.
  void SetDraining() { draining_ = true; }
  bool Draining() const { return draining_; }
  // Whether a new room may be placed here.
  bool AcceptsRooms() const { return !draining_ && rooms_.size() < core_.config.maxRooms; }

 private:
  struct Ticket {
    std::string userId, roomName;
    Operation operation;
    uint64_t expiresMs;
  };
  bool ConsumeTicket(const std::string& ticket, const Connection& c, Operation op,
                     const std::string& roomName);
  // Wrong room passwords by address (IP without port); see ServerConfig::passwordAttemptsPerAddress.
  struct Attempts {
    uint32_t wrong = 0;
    uint64_t blockedUntilMs = 0, lastWrongMs = 0;
  };
  uint64_t PasswordBlockedUntil(const Connection& c) const;
  void WrongPassword(Connection& c);
  uint64_t BackoffMs(uint32_t wrong, uint32_t free) const;
  void Report(Room& room);
  // Hands the member a fresh one-time rejoin ticket (none when the room keeps no slots).
  void IssueRejoinTicket(const Connection& c, Room& room);
  // Every live ticket of one member becomes dead (kept a while, so a late try hears why).
  void RetireRejoinTickets(const std::string& roomName, int32_t actor, const char* why);
  void CloseIfDeserted(std::map<std::string, std::unique_ptr<Room>>::iterator it, const char* why);

  struct RejoinEntry {
    std::string userId, roomName;
    int32_t actor = 0;
    const char* dead = nullptr;  // why it no longer admits anyone; null while it does
    uint64_t forgetMs = 0;       // when a dead ticket is forgotten
  };
  // Keyed by the ticket itself, which never appears in a log line.
  std::map<std::string, RejoinEntry> rejoinTickets_;

  ServerCore& core_;
  RoomReporter* reporter_ = nullptr;
  std::map<std::string, std::unique_ptr<Room>> rooms_;
  std::map<std::string, Ticket> tickets_;
  std::unordered_map<std::string, Attempts> passwordAttempts_;
  bool trimPending_ = false;
  uint64_t nextTrimMs_ = 0;
  uint64_t nextSequence_ = 1;
  bool draining_ = false;
};

}  // namespace roomnet
