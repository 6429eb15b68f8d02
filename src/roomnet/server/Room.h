#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "roomnet/protocol/Messages.h"
#include "roomnet/server/ServerCore.h"

namespace roomnet {

// One room hosted by a game server: its members, properties, settings, master client, network objects
// and level, and the rules of who may change what. Every refusal is answered to the sender; every
// change is broadcast in the order it was handled.
class Room {
 public:
  struct Member {
    int32_t actor = 0;
    PeerId peer = 0;
    std::string userId, nickname;
    Table properties;
    // A member whose connection dropped keeps its slot until inactiveUntilMs; its peer is then 0.
    bool inactive = false;
    uint64_t inactiveUntilMs = 0;
    // Room writes that reached the room from this member since it joined, over all its connections.
    uint32_t writesTaken = 0;
  };
  // Kept as the Spawned message that late joiners receive, encoded once: a decoded copy of hostile data
  // (arrays of nils) takes many times its encoded size.
  struct Object {
    int32_t viewId = 0, owner = 0;  // owner 0: a room object
    std::shared_ptr<const std::vector<uint8_t>> spawned;
  };

  // request has been checked for its bounds; capacity is already resolved (never 0).
  Room(ServerCore& core, std::string name, const CreateRoom& request, uint32_t capacity, uint64_t sequence);

  // How long a dropped member's slot is kept (0: dropped members leave at once).
  uint32_t RejoinGraceMs() const { return rejoinGraceMs_; }
  void SetRejoinGraceMs(uint32_t ms) { rejoinGraceMs_ = ms; }

  const std::string& Name() const { return name_; }
  uint64_t Sequence() const { return sequence_; }
  bool IsOpen() const { return isOpen_; }
  bool IsVisible() const { return isVisible_; }
  bool HasPassword() const { return !password_.empty(); }
  uint32_t Capacity() const { return capacity_; }
  size_t MemberCount() const { return members_.size(); }
  bool IsEmpty() const { return members_.empty(); }
  int32_t MasterActor() const { return masterActor_; }
  const Table& Properties() const { return properties_; }
  const std::map<int32_t, Member>& Members() const { return members_; }
  const std::map<int32_t, Object>& Objects() const { return objects_; }
  const std::string& Level() const { return level_; }
  // Encoded bytes of the objects' Spawned messages (at most MAX_ROOM_OBJECT_BYTES).
  size_t ObjectBytes() const { return objectBytes_; }

  // What the lobby sees: flags, counts and the lobby-visible properties only.
  RoomInfoRecord Info() const;
  // True once after anything the lobby sees has changed.
  bool TakeLobbyChanged();

  // Whether a connection may enter; password is checked when given (joins by name).
  RoomError CheckJoin(const std::string* password) const;
  // Makes the connection a member, sends it the snapshot and tells the others.
  void Join(Connection& c, const Table& playerProperties, bool created);
  // Removes the member: its objects are destroyed, the others are told, and a new master is chosen
  // (the lowest actor number) when it was the master client.
  void Leave(Connection& c);
  // The connection dropped: the member keeps its slot, properties and objects for the grace period
  // and the others are told it is inactive; the master role moves to an active member.
  void Deactivate(Connection& c);
  // A member whose slot is kept takes it back over c (a new connection of the same user): c gets the
  // room as a late joiner would, under the member's own actor number.
  void Reactivate(Connection& c, int32_t actor);
  // Members whose grace period is over, in actor order. The caller removes them.
  std::vector<int32_t> ExpiredInactive(uint64_t now) const;
  // The normal leave of a member, by actor (objects destroyed, others told, master handed over).
  void RemoveMember(int32_t actor);
  bool HasActiveMembers() const;
  // Counts a room write that reached the room from a member (see WritesTaken).
  void CountWrite(int32_t actor);
  uint32_t WritesTaken(int32_t actor) const;

  void Handle(Connection& c, const SetRoomProperties& m);
  void Handle(Connection& c, const SetPlayerProperties& m);
  void Handle(Connection& c, const SetRoomSettings& m);
  void Handle(Connection& c, const SetMasterClient& m);
  void Handle(Connection& c, const Rpc& m);
  // The request's data moves into the stored object.
  void Handle(Connection& c, Instantiate& m);
  void Handle(Connection& c, const Destroy& m);
  void Handle(Connection& c, const LoadLevel& m);
  // raw is the message as received; it is forwarded unchanged.
  void Handle(Connection& c, const Stream& m, std::span<const uint8_t> raw);

 private:
  bool IsMaster(const Connection& c) const { return c.actor == masterActor_; }
  RoomMember MemberMessage(const Member& m, bool entered, int32_t forActor) const;
  void Broadcast(std::span<const uint8_t> bytes, Channel channel, int32_t exceptActor);
  struct Recipient {
    int32_t actor;
    PeerId peer;
  };
  // The members who are here, in actor order: what every relayed message walks.
  const std::vector<Recipient>& Recipients() const;
  // Every change to who is a member, or who is here, calls this.
  void MembersChanged() { recipientsStale_ = true; }
  template <class M>
  void BroadcastMessage(const M& message, int32_t exceptActor);
  void SetMaster(int32_t actor);
  void SendSnapshot(Connection& c, bool created);
  int32_t LowestActiveActor() const;
  bool PasswordMatches(const std::string& given) const;
  void EraseObject(std::map<int32_t, Object>::iterator it);

  ServerCore& core_;
  std::string name_;
  uint64_t sequence_;
  uint32_t capacity_;
  bool isOpen_, isVisible_, publishUserId_;
  std::string password_;  // never leaves the server
  std::vector<std::string> lobbyKeys_;
  Table properties_;
  std::map<int32_t, Member> members_;
  std::map<int32_t, Object> objects_;
  size_t objectBytes_ = 0;
  int32_t nextActor_ = 1;
  int32_t masterActor_ = 0;
  std::string level_;
  uint32_t rejoinGraceMs_ = 0;
  // No inactive member's grace period ends before this (a bound: those back or gone may still count).
  mutable uint64_t nextExpiryMs_ = UINT64_MAX;
  mutable std::vector<Recipient> recipients_;
  mutable bool recipientsStale_ = true;
  bool lobbyChanged_ = true;
  std::vector<uint8_t> shared_;
};

}  // namespace roomnet
