/*
 * Holds the state of one room (members, spawned objects, properties, settings and the leading
 * member) and relays traffic between its members. Handlers that change state check the sender's
 * rights and the limits first, then change it and queue the result to members who are present.
 * Join and Reactivate send a newcomer the full state through SendSnapshot, while Leave and
 * Deactivate detach the connection and choose another leader if needed. Actor 0 stands for nobody:
 * no exception in a broadcast, no owning member for a room object, no one to lead.
 */
#include "roomnet/server/Room.h"

#include <algorithm>

namespace roomnet {
namespace {

// Applies changed pairs to a table: a null value removes its key.
Table Merged(const Table& current, const Table& changes) {
  Table out = current;
  for (const auto& [key, value] : changes) {
    if (value.IsNull()) {
      out.erase(key);
    } else {
      out[key] = value;
    }
  }
  return out;
}

// Keeps the first occurrence of each key in its place: map, mode, map becomes map, mode.
std::vector<std::string> Deduplicated(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  for (const std::string& k : keys) {
    if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  }
  return out;
}

}  // namespace

Room::Room(ServerCore& core, std::string name, const CreateRoom& request, uint32_t capacity,
           uint64_t sequence)
    : core_(core),
      name_(std::move(name)),
      sequence_(sequence),
      capacity_(capacity),
      isOpen_(request.isOpen),
      isVisible_(request.isVisible),
      publishUserId_(request.publishUserId),
      password_(request.password),
      lobbyKeys_(Deduplicated(request.lobbyKeys)) {
  // A null stands for removal, so it is not stored; Merged keeps the same rule for later changes.
  for (const auto& [key, value] : request.properties) {
    if (!value.IsNull()) properties_[key] = value;
  }
}

// A member who is away still counts in playerCount, and the room is reported as removed only once
// no members are left at all. Lobby keys without a current property are left out.
RoomInfoRecord Room::Info() const {
  RoomInfoRecord info;
  info.name = name_;
  info.isOpen = isOpen_;
  info.isVisible = isVisible_;
  info.removed = members_.empty();
  info.hasPassword = HasPassword();
  info.playerCount = static_cast<uint32_t>(members_.size());
  info.maxPlayers = capacity_;
  for (const std::string& key : lobbyKeys_) {
    auto it = properties_.find(key);
    if (it != properties_.end()) info.properties[key] = it->second;
  }
  return info;
}

// Reading the flag clears it, so a true answer is given once per batch of changes and must not be
// dropped.
bool Room::TakeLobbyChanged() {
  bool changed = lobbyChanged_;
  lobbyChanged_ = false;
  return changed;
}

bool Room::PasswordMatches(const std::string& given) const {
  // Compare every byte so the time taken says nothing about where a guess went wrong.
  if (given.size() != password_.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ password_[i]);
  return diff == 0;
}

// Members who are away keep their places: a room for 4 with 3 present and 1 away is full. A null
// password fails a protected room just like a wrong one, and a password given to a room without
// one is ignored.
RoomError Room::CheckJoin(const std::string* password) const {
  if (!isOpen_) return RoomError::RoomClosed;
  if (members_.size() >= capacity_) return RoomError::RoomFull;
  if (password && HasPassword() && !PasswordMatches(*password)) return RoomError::WrongPassword;
  if (!password && HasPassword()) return RoomError::WrongPassword;
  return RoomError::None;
}

template <class M>
void Room::BroadcastMessage(const M& message, int32_t exceptActor) {
  // If encoding fails nobody receives the message, but the state change that led to it stands. The
  // bytes in shared_ hold only until the next encode.
  if (!core_.EncodeShared(message, shared_)) {
    core_.Log(LogLevel::Error, std::string("room ") + Quote(name_) + ": could not encode " + M::NAME_TEXT);
    return;
  }
  Broadcast(shared_, M::CHANNEL, exceptActor);
}

// Cached because relaying walks this list for each message. Code that adds or removes a member, or
// changes its inactive flag or peer, must call MembersChanged before the next broadcast.
const std::vector<Room::Recipient>& Room::Recipients() const {
  if (recipientsStale_) {
    recipients_.clear();
    for (const auto& [actor, member] : members_) {
      if (!member.inactive) recipients_.push_back(Recipient{actor, member.peer});
    }
    recipientsStale_ = false;
  }
  return recipients_;
}

void Room::Broadcast(std::span<const uint8_t> bytes, Channel channel, int32_t exceptActor) {
  for (const Recipient& r : Recipients()) {
    if (r.actor != exceptActor) core_.transport.Queue(r.peer, channel, bytes);
  }
}

RoomMember Room::MemberMessage(const Member& m, bool entered, int32_t forActor) const {
  RoomMember out;
  out.entered = entered;
  out.actor = m.actor;
  // User ids are shown to other members only when the room publishes them.
  out.userId = publishUserId_ || m.actor == forActor ? m.userId : std::string();
  out.nickname = m.nickname;
  out.properties = m.properties;
  return out;
}

// Makes no admission checks of its own; those are in CheckJoin. The member is stored and the
// leader settled before SendSnapshot, so the joiner finds itself and the right leader in what it
// receives.
void Room::Join(Connection& c, const Table& playerProperties, bool created) {
  Member member;
  member.actor = nextActor_++;
  member.peer = c.peer;
  member.userId = c.userId;
  member.nickname = c.nickname;
  for (const auto& [key, value] : playerProperties) {
    if (!value.IsNull()) member.properties[key] = value;
  }
  c.roomName = name_;
  c.room = this;
  c.actor = member.actor;
  c.writesAcked = 0;
  const int32_t actor = member.actor;
  // Nobody else is there to lead while every other member is away.
  if (members_.empty() || !HasActiveMembers()) masterActor_ = actor;
  members_[actor] = member;
  MembersChanged();
  lobbyChanged_ = true;
  SendSnapshot(c, created);
  for (const auto& [otherActor, other] : members_) {
    if (otherActor != actor && !other.inactive)
      core_.Send(other.peer, MemberMessage(members_.at(actor), true, otherActor));
  }
}

// Objects and absences are queued after the member list, so each refers to a member already
// announced. The recipient's own entry is in that list too.
void Room::SendSnapshot(Connection& c, bool created) {
  const int32_t actor = c.actor;
  RoomJoined joined;
  joined.created = created;
  joined.name = name_;
  joined.actor = actor;
  joined.masterActor = masterActor_;
  joined.maxPlayers = capacity_;
  joined.isOpen = isOpen_;
  joined.isVisible = isVisible_;
  joined.hasPassword = HasPassword();
  joined.publishUserId = publishUserId_;
  joined.lobbyKeys = lobbyKeys_;
  joined.properties = properties_;
  joined.level = level_;
  core_.Send(c.peer, joined);
  for (const auto& [otherActor, other] : members_) core_.Send(c.peer, MemberMessage(other, false, actor));
  core_.Send(c.peer, RoomReady{});
  // Late joiners get every object still in the room, in creation order of view ids.
  for (const auto& [viewId, object] : objects_)
    core_.transport.Queue(c.peer, Channel::Reliable, *object.spawned);

  // Which members are away right now, so that nobody waits on them.
  for (const auto& [otherActor, other] : members_) {
    if (!other.inactive) continue;
    MemberActivity away;
    away.actor = otherActor;
    away.active = false;
    core_.Send(c.peer, away);
  }
}

// The actor number is copied first because detaching clears c.actor, and RemoveMember still needs
// it.
void Room::Leave(Connection& c) {
  if (!members_.count(c.actor)) return;
  const int32_t actor = c.actor;
  c.roomName.clear();
  c.room = nullptr;
  c.actor = 0;
  RemoveMember(actor);
}

// Erasing the member first means the messages below go to those who remain, who hear of its lost
// objects before PlayerLeft. It takes no connection, so it also works for a member who is away.
void Room::RemoveMember(int32_t actor) {
  auto it = members_.find(actor);
  if (it == members_.end()) return;
  members_.erase(it);
  MembersChanged();
  lobbyChanged_ = true;

  // A member's own objects leave with it; room objects stay and follow the master client.
  for (auto obj = objects_.begin(); obj != objects_.end();) {
    if (obj->second.owner == actor) {
      Despawned d;
      d.viewId = obj->first;
      BroadcastMessage(d, 0);
      auto next = std::next(obj);
      EraseObject(obj);
      obj = next;
    } else {
      ++obj;
    }
  }
  PlayerLeft left;
  left.actor = actor;
  BroadcastMessage(left, 0);
  if (actor == masterActor_ || !members_.count(masterActor_)) {
    // Only a present member is announced as leader. If all who remain are away, the lowest actor
    // holds the place silently: when 1 leaves with 2 and 3 away, 2 is recorded, and if 3 returns
    // first, Reactivate sees that 2 is inactive and makes 3 the leader.
    const int32_t next = LowestActiveActor();
    if (next != 0) {
      SetMaster(next);
    } else {
      masterActor_ = members_.empty() ? 0 : members_.begin()->first;
    }
  }
}

// objectBytes_ must equal the summed size of the stored spawn messages, so the size is subtracted
// while the object still exists.
void Room::EraseObject(std::map<int32_t, Object>::iterator it) {
  objectBytes_ -= it->second.spawned->size();
  objects_.erase(it);
}

int32_t Room::LowestActiveActor() const {
  for (const auto& [actor, member] : members_) {
    if (!member.inactive) return actor;
  }
  return 0;
}

bool Room::HasActiveMembers() const {
  return LowestActiveActor() != 0;
}

// The count sits on the member, not the connection, so it survives Deactivate and Reactivate. An
// unknown actor is ignored here and reads as 0 in WritesTaken.
void Room::CountWrite(int32_t actor) {
  auto it = members_.find(actor);
  if (it != members_.end()) ++it->second.writesTaken;
}

uint32_t Room::WritesTaken(int32_t actor) const {
  auto it = members_.find(actor);
  return it == members_.end() ? 0 : it->second.writesTaken;
}

// Keeps the member's properties and objects so that Reactivate can attach a new connection to
// them. The lobby needs no update, as Info counts absent members too.
void Room::Deactivate(Connection& c) {
  auto it = members_.find(c.actor);
  if (it == members_.end()) return;
  const int32_t actor = c.actor;
  c.roomName.clear();
  c.room = nullptr;
  c.actor = 0;
  it->second.inactive = true;
  it->second.peer = 0;
  MembersChanged();
  it->second.inactiveUntilMs = core_.now + rejoinGraceMs_;
  // Brings the next expiry scan forward if this deadline comes first: a drop at 5000 with a grace
  // of 2000 turns 9000 into 7000.
  nextExpiryMs_ = std::min(nextExpiryMs_, it->second.inactiveUntilMs);
  MemberActivity away;
  away.actor = actor;
  away.active = false;
  BroadcastMessage(away, actor);
  // The room goes on under a member who is there; the one who dropped comes back as a member.
  if (actor == masterActor_) {
    const int32_t next = LowestActiveActor();
    if (next != 0) SetMaster(next);
  }
}

// The actor must exist, as at() throws otherwise. If the member was not marked away, its peer is
// simply replaced and the others are not told of a return.
void Room::Reactivate(Connection& c, int32_t actor) {
  Member& member = members_.at(actor);
  const bool wasInactive = member.inactive;
  member.inactive = false;
  member.peer = c.peer;
  MembersChanged();
  member.inactiveUntilMs = 0;
  c.roomName = name_;
  c.room = this;
  c.actor = actor;
  // A room whose every member was away has nobody else to lead it.
  if (masterActor_ == 0 || members_.at(masterActor_).inactive) SetMaster(actor);
  SendSnapshot(c, false);
  if (wasInactive) {
    MemberActivity back;
    back.actor = actor;
    back.active = true;
    BroadcastMessage(back, actor);
  }
}

std::vector<int32_t> Room::ExpiredInactive(uint64_t now) const {
  std::vector<int32_t> out;
  // Asked on every tick of every room: most of the time nobody's grace period can have ended.
  if (now < nextExpiryMs_) return out;
  // Members reported below still count towards the new minimum. With deadlines 4000 and 9000 at
  // time 5000 it stays 4000, so the next call scans again; once the first member is removed, it
  // moves to 9000.
  nextExpiryMs_ = UINT64_MAX;
  for (const auto& [actor, member] : members_) {
    if (!member.inactive) continue;
    nextExpiryMs_ = std::min(nextExpiryMs_, member.inactiveUntilMs);
    if (member.inactiveUntilMs <= now) out.push_back(actor);
  }
  return out;
}

void Room::SetMaster(int32_t actor) {
  masterActor_ = actor;
  MasterChanged m;
  m.actor = actor;
  BroadcastMessage(m, 0);
}

void Room::Handle(Connection& c, const SetRoomProperties& m) {
  if (!IsMaster(c)) {
    return core_.Refuse(c, Operation::SetRoomProperties, RoomError::NotAllowed,
                        "only the master client may change room properties");
  }
  // The limits apply to a merged copy, so a refused request changes nothing, and one that removes
  // keys with nulls can make room for new ones.
  Table merged = Merged(properties_, m.properties);
  if (merged.size() > MAX_TABLE_ENTRIES || EncodedSize(merged) > MAX_ROOM_PROPERTY_BYTES) {
    return core_.Refuse(c, Operation::SetRoomProperties, RoomError::PropertiesTooLarge,
                        "room properties too large");
  }
  properties_ = std::move(merged);
  // Only keys shown in the lobby call for a list update. Looking at the request, not the merged
  // table, catches removals as well.
  for (const auto& [key, value] : m.properties) {
    if (std::find(lobbyKeys_.begin(), lobbyKeys_.end(), key) != lobbyKeys_.end()) lobbyChanged_ = true;
  }
  RoomPropertiesChanged changed;
  changed.sender = c.actor;
  // Sent as received, nulls included, so that members can apply removals.
  changed.properties = m.properties;
  BroadcastMessage(changed, 0);
}

void Room::Handle(Connection& c, const SetPlayerProperties& m) {
  // A member who is away can still be the target.
  auto target = members_.find(m.actor);
  if (target == members_.end()) {
    return core_.Refuse(c, Operation::SetPlayerProperties, RoomError::InvalidRequest, "no such member",
                        m.actor);
  }
  if (m.actor != c.actor && !IsMaster(c)) {
    return core_.Refuse(c, Operation::SetPlayerProperties, RoomError::NotAllowed,
                        "only the master client may change another member's properties", m.actor);
  }
  Table merged = Merged(target->second.properties, m.properties);
  if (merged.size() > MAX_TABLE_ENTRIES || EncodedSize(merged) > MAX_PLAYER_PROPERTY_BYTES) {
    return core_.Refuse(c, Operation::SetPlayerProperties, RoomError::PropertiesTooLarge,
                        "player properties too large", m.actor);
  }
  target->second.properties = std::move(merged);
  PlayerPropertiesChanged changed;
  changed.sender = c.actor;
  changed.actor = m.actor;
  changed.properties = m.properties;
  BroadcastMessage(changed, 0);
}

void Room::Handle(Connection& c, const SetRoomSettings& m) {
  if (!IsMaster(c)) {
    return core_.Refuse(c, Operation::SetRoomSettings, RoomError::NotAllowed,
                        "only the master client may change the room's settings");
  }
  // The checks come before the first assignment, so a refused request applies none of its
  // settings.
  if ((m.mask & SETTING_MAX_PLAYERS) && m.maxPlayers > core_.config.maxRoomMembers) {
    return core_.Refuse(c, Operation::SetRoomSettings, RoomError::InvalidRequest,
                        "capacity above the server's limit");
  }
  if (m.mask & SETTING_OPEN) isOpen_ = m.isOpen;
  if (m.mask & SETTING_VISIBLE) isVisible_ = m.isVisible;
  // Zero means the server's maximum. A capacity below the current count removes nobody: with 6
  // members and a new limit of 4, CheckJoin refuses newcomers until 3 are left.
  if (m.mask & SETTING_MAX_PLAYERS)
    capacity_ = m.maxPlayers == 0 ? core_.config.maxRoomMembers : m.maxPlayers;
  if (m.mask & SETTING_PASSWORD) password_ = m.password;
  if (m.mask & SETTING_LOBBY_KEYS) lobbyKeys_ = Deduplicated(m.lobbyKeys);
  lobbyChanged_ = true;
  RoomSettingsChanged changed;
  changed.isOpen = isOpen_;
  changed.isVisible = isVisible_;
  changed.hasPassword = HasPassword();
  changed.maxPlayers = capacity_;
  changed.lobbyKeys = lobbyKeys_;
  BroadcastMessage(changed, 0);
}

void Room::Handle(Connection& c, const SetMasterClient& m) {
  if (!IsMaster(c)) {
    return core_.Refuse(c, Operation::SetMasterClient, RoomError::NotAllowed,
                        "only the master client may hand over", m.actor);
  }
  if (!members_.count(m.actor)) {
    return core_.Refuse(c, Operation::SetMasterClient, RoomError::InvalidRequest, "no such member", m.actor);
  }
  if (m.actor != masterActor_) SetMaster(m.actor);
}

// The sender number comes from the connection, not the request. The call is encoded once, so
// nothing may encode into shared_ again before the last Queue below.
void Room::Handle(Connection& c, const Rpc& m) {
  RpcCall call;
  call.sender = c.actor;
  call.viewId = m.viewId;
  call.method = m.method;
  call.args = m.args;
  if (!core_.EncodeShared(call, shared_)) return;
  const bool skipSender = m.deliveredLocally;
  // Serves the single-target cases. A leader that already ran its own call locally gets no second
  // copy.
  auto deliver = [&](int32_t actor) {
    if (actor == c.actor && skipSender) return;
    auto it = members_.find(actor);
    if (it == members_.end() || it->second.inactive) return;  // a member that is not here gets nothing
    core_.transport.Queue(it->second.peer, Channel::Reliable, shared_);
    ++core_.stats.rpcsRelayed;
  };
  switch (static_cast<RpcTargetCode>(m.target)) {
    case RpcTargetCode::All:
    case RpcTargetCode::Others:
      // Straight to the members who are here, without looking each up.
      for (const Recipient& r : Recipients()) {
        if (r.actor == c.actor && (skipSender || m.target == static_cast<uint8_t>(RpcTargetCode::Others)))
          continue;
        core_.transport.Queue(r.peer, Channel::Reliable, shared_);
        ++core_.stats.rpcsRelayed;
      }
      break;
    case RpcTargetCode::MasterClient:
      deliver(masterActor_);
      break;
    case RpcTargetCode::Player:
      deliver(m.targetActor);
      break;
  }
}

void Room::Handle(Connection& c, Instantiate& m) {
  // Each actor has its own block of ids. If a block held 1000, actor 3 could use 3001 to 3999; the
  // remainder test refuses 3000, and ids below 1000 are the scene views that Stream handles.
  if (m.viewId / VIEW_IDS_PER_ACTOR != c.actor || m.viewId % VIEW_IDS_PER_ACTOR == 0 || m.viewId <= 0) {
    return core_.Refuse(c, Operation::Instantiate, RoomError::InvalidRequest,
                        "view id outside the sender's range", m.viewId);
  }
  if (objects_.count(m.viewId)) {
    return core_.Refuse(c, Operation::Instantiate, RoomError::ViewIdInUse, "view id in use", m.viewId);
  }
  if (m.roomObject && !IsMaster(c)) {
    return core_.Refuse(c, Operation::Instantiate, RoomError::NotAllowed,
                        "only the master client may create room objects", m.viewId);
  }
  if (objects_.size() >= MAX_ROOM_OBJECTS) {
    return core_.Refuse(c, Operation::Instantiate, RoomError::TooManyObjects, "too many objects in the room",
                        m.viewId);
  }
  Spawned s;
  s.viewId = m.viewId;
  // Owner 0 ties the object to whoever leads, not to its creator, so RemoveMember leaves it in
  // place.
  s.owner = m.roomObject ? 0 : c.actor;
  s.templateName = m.templateName;
  s.position = m.position;
  s.rotation = m.rotation;
  s.data = std::move(m.data);
  auto spawned = std::make_shared<std::vector<uint8_t>>();
  // Encoding comes before the insert so that the size can be checked and a refusal leaves no
  // half-made entry. SendSnapshot later reuses these bytes for late joiners.
  if (!Encode(s, *spawned)) {
    return core_.Refuse(c, Operation::Instantiate, RoomError::InvalidRequest, "object cannot be encoded",
                        m.viewId);
  }
  if (objectBytes_ + spawned->size() > MAX_ROOM_OBJECT_BYTES) {
    return core_.Refuse(c, Operation::Instantiate, RoomError::TooManyObjects,
                        "the room's objects hold too much data", m.viewId);
  }
  spawned->shrink_to_fit();
  Object& o = objects_[m.viewId];
  o.viewId = m.viewId;
  o.owner = s.owner;
  o.spawned = std::move(spawned);
  objectBytes_ += o.spawned->size();
  Broadcast(*o.spawned, Channel::Reliable, c.actor);
}

void Room::Handle(Connection& c, const Destroy& m) {
  auto it = objects_.find(m.viewId);
  if (it == objects_.end()) {
    return core_.Refuse(c, Operation::Destroy, RoomError::InvalidRequest, "no such object", m.viewId);
  }
  // Control of room objects moves with the leader's role, even to a leader that did not create
  // them.
  const bool mine = it->second.owner == c.actor;
  const bool roomObjectOfMaster = it->second.owner == 0 && IsMaster(c);
  if (!mine && !roomObjectOfMaster) {
    return core_.Refuse(c, Operation::Destroy, RoomError::NotAllowed,
                        "only the owner may destroy this object", m.viewId);
  }
  // This invalidates the iterator, so the message below takes the id from the request.
  EraseObject(it);
  Despawned d;
  d.viewId = m.viewId;
  BroadcastMessage(d, c.actor);
}

void Room::Handle(Connection& c, const LoadLevel& m) {
  if (!IsMaster(c)) {
    return core_.Refuse(c, Operation::LoadLevel, RoomError::NotAllowed,
                        "only the master client may load a level");
  }
  level_ = m.level;
  // Objects belonged to the level every member is about to unload; late joiners must not see them.
  objects_.clear();
  // Clearing the map bypasses EraseObject, so the total is reset by hand; otherwise the byte limit
  // would count objects that are gone.
  objectBytes_ = 0;
  LevelChanged changed;
  changed.level = level_;
  BroadcastMessage(changed, c.actor);
}

// Forwards the received bytes unchanged, so no update is encoded again; the parsed message serves
// only to find the view and check who drives it.
void Room::Handle(Connection& c, const Stream& m, std::span<const uint8_t> raw) {
  ++core_.stats.streamsReceived;
  auto it = objects_.find(m.viewId);
  bool allowed;
  if (it != objects_.end()) {
    allowed = it->second.owner == c.actor || (it->second.owner == 0 && IsMaster(c));
  } else {
    // Views of the scene itself are driven by the master client.
    allowed = m.viewId > 0 && m.viewId < VIEW_IDS_PER_ACTOR && IsMaster(c);
  }
  // Dropped without a Refuse, since an update can still be on its way when its object is destroyed
  // or the leader changes.
  if (!allowed) return;
  for (const Recipient& r : Recipients()) {
    if (r.actor == c.actor) continue;
    core_.transport.Queue(r.peer, Channel::Unreliable, raw);
    ++core_.stats.streamsRelayed;
  }
}

}  // namespace roomnet
