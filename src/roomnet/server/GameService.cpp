/*
 * Runs the rooms of one game server: it lets connections create, join, leave and rejoin rooms, and
 * passes their in-room messages to the right room. An admission ticket stored by AddTicket is
 * spent by a create or join request, which then puts the connection into a room and reports the
 * change to the lobby side. A dropped member may keep its slot for a grace period and take it back
 * with a rejoin ticket. Tables of admission tickets, rejoin tickets and wrong-password counts sit
 * beside the room map, and their times are compared with core_.now. Tick must run regularly,
 * because it expires kept slots, closes rooms emptied that way and frees stale table entries.
 */
#include "roomnet/server/GameService.h"

#include <malloc.h>
#include <openssl/rand.h>

#include <algorithm>

namespace roomnet {
namespace {

// Counted from the last wrong password of an address; a block that is still running keeps the
// entry longer.
constexpr uint64_t ATTEMPTS_FORGOTTEN_MS = 10 * 60 * 1000;
constexpr size_t MAX_TRACKED_ADDRESSES = 65536;
// Freed rooms go back to the system at most this often (the allocator keeps freed memory otherwise).
constexpr uint64_t TRIM_INTERVAL_MS = 1000;

std::string HostOf(const std::string& address) {
  const size_t colon = address.rfind(':');
  return colon == std::string::npos ? address : address.substr(0, colon);
}

// Shared by the two places that spend a ticket, Rejoin and IssueRejoinTicket, so the refusal reads
// the same either way.
constexpr const char* TICKET_USED = "rejoin ticket already used";

// 128 random bits from the system's generator, as hex: nobody can guess another member's ticket.
std::string NewRejoinTicket() {
  unsigned char bytes[16];
  // An empty result means failure; IssueRejoinTicket tests for it, and Rejoin refuses an empty
  // ticket outright.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first, so a byte 0x3F becomes "3f" and the 16 bytes give 32 digits.
    out += HEX[b >> 4];
    out += HEX[b & 0xF];
  }
  return out;
}

}  // namespace

// The room stays owned by rooms_; the pointer is good only until CloseIfDeserted erases that room.
Room* GameService::Find(const std::string& name) {
  auto it = rooms_.find(name);
  return it == rooms_.end() ? nullptr : it->second.get();
}

// Adds up the rooms on each call rather than keeping a counter, so there is no total to update on
// joins and leaves.
size_t GameService::PlayerCount() const {
  size_t n = 0;
  for (const auto& [name, room] : rooms_) n += room->MemberCount();
  return n;
}

std::vector<RoomInfoRecord> GameService::AllRooms() const {
  std::vector<RoomInfoRecord> out;
  for (const auto& [name, room] : rooms_) out.push_back(room->Info());
  return out;
}

// Checks only the request itself, not the name or the server's load. message is written only when
// an error is returned.
RoomError GameService::CheckCreate(const Connection& c, const CreateRoom& m, std::string* message) const {
  if (!c.roomName.empty()) {
    *message = "already in a room";
    return RoomError::AlreadyInRoom;
  }
  if (m.maxPlayers > core_.config.maxRoomMembers) {
    *message = "capacity above the server's limit of " + std::to_string(core_.config.maxRoomMembers);
    return RoomError::InvalidRequest;
  }
  // EncodedSize gives SIZE_MAX for a table that breaks a bound, so a malformed table is refused
  // here along with one that is merely too large.
  if (EncodedSize(m.properties) > MAX_ROOM_PROPERTY_BYTES ||
      EncodedSize(m.playerProperties) > MAX_PLAYER_PROPERTY_BYTES) {
    *message = "properties too large";
    return RoomError::PropertiesTooLarge;
  }
  return RoomError::None;
}

// The caller must have made sure that the name is free and that CheckCreate passed.
void GameService::Create(Connection& c, const CreateRoom& m, const std::string& name) {
  if (rooms_.size() >= core_.config.maxRooms) {
    return core_.Refuse(c, Operation::CreateRoom, RoomError::NoGameServer,
                        "this server hosts its maximum of rooms");
  }
  // A placement made before the master heard of the drain lands here.
  if (draining_) {
    return core_.Refuse(c, Operation::CreateRoom, RoomError::NoGameServer,
                        "this server is winding down and takes no new rooms");
  }
  if (!core_.AdmitMember(c, Operation::CreateRoom, PlayerCount())) return;
  // Zero asks for the server's limit: with a limit of 20, a request of 0 gives 20 and a request of
  // 8 gives 8. Larger values were refused in CheckCreate.
  const uint32_t capacity = m.maxPlayers == 0 ? core_.config.maxRoomMembers : m.maxPlayers;
  auto room = std::make_unique<Room>(core_, name, m, capacity, nextSequence_++);
  // Taken before the pointer moves into the map; the room itself does not move, so the reference
  // stays good.
  Room& r = *room;
  r.SetRejoinGraceMs(core_.config.rejoinGraceMs);
  // Assigning over an existing name would destroy that room while connections still point at it,
  // hence the name check in CreateWithTicket.
  rooms_[name] = std::move(room);
  core_.Log(LogLevel::Info, "room created " + Quote(name) + " capacity " + std::to_string(capacity) + " by " +
                                std::to_string(c.peer) + (r.HasPassword() ? " (password)" : "") +
                                (r.IsVisible() ? "" : " (hidden)"));
  r.Join(c, m.playerProperties, true);
  // Has to follow Join, because the ticket is bound to the actor number the connection holds in
  // the room.
  IssueRejoinTicket(c, r);
  Report(r);
}

void GameService::JoinExisting(Connection& c, Room& room, const Table& playerProperties,
                               const std::string* password, Operation op) {
  if (!c.roomName.empty()) return core_.Refuse(c, op, RoomError::AlreadyInRoom, "already in a room");
  if (EncodedSize(playerProperties) > MAX_PLAYER_PROPERTY_BYTES) {
    return core_.Refuse(c, op, RoomError::PropertiesTooLarge, "player properties too large");
  }
  if (!core_.AdmitMember(c, op, PlayerCount())) return;
  // Only a supplied password for a protected room counts as a guess; a null password neither waits
  // for a block nor adds to the counts.
  const bool guess = password && room.HasPassword();
  if (guess) {
    // Tested before CheckJoin, so even the right password is refused while a block runs, and the
    // refusal reveals nothing about it.
    const uint64_t until = PasswordBlockedUntil(c);
    if (core_.now < until) {
      // Rounds up to whole seconds: 1500 ms left gives 2499 / 1000 = 2, and 1 ms left gives 1, so
      // the message does not say 0 s.
      return core_.Refuse(c, op, RoomError::TooManyAttempts,
                          "too many wrong passwords: try again in " +
                              std::to_string((until - core_.now + 999) / 1000) + " s");
    }
  }
  RoomError error = room.CheckJoin(password);
  if (guess && error == RoomError::WrongPassword) WrongPassword(c);
  // Success clears the connection's count only; the count of its address stays.
  if (guess && error == RoomError::None) c.wrongPasswords = 0;
  switch (error) {
    case RoomError::None:
      break;
    case RoomError::RoomClosed:
      return core_.Refuse(c, op, error, "room " + room.Name() + " is closed");
    case RoomError::RoomFull:
      return core_.Refuse(c, op, error, "room " + room.Name() + " is full");
    case RoomError::WrongPassword:
      return core_.Refuse(c, op, error,
                          password && !password->empty() ? "wrong password" : "password required");
    default:
      return core_.Refuse(c, op, error, RoomErrorName(error));
  }
  room.Join(c, playerProperties, false);
  IssueRejoinTicket(c, room);
  Report(room);
}

// Wait after the given number of wrong passwords. With free = 3 and a base of 1000 ms, the second
// costs nothing, the third 1000 ms, the fourth 2000 ms and the fifth 4000 ms, up to the configured
// maximum. Capping the doublings at 20 keeps the shift within 64 bits however high the count
// climbs.
uint64_t GameService::BackoffMs(uint32_t wrong, uint32_t free) const {
  if (wrong < free) return 0;
  const uint32_t doublings = std::min<uint32_t>(wrong - free, 20);
  return std::min<uint64_t>(uint64_t{core_.config.passwordBackoffMs} << doublings,
                            core_.config.maxPasswordBackoffMs);
}

// The later of the connection's own block and its address's block, so opening a new connection
// does not end a wait the address has earned.
uint64_t GameService::PasswordBlockedUntil(const Connection& c) const {
  uint64_t until = c.passwordBlockedUntilMs;
  auto it = passwordAttempts_.find(HostOf(c.address));
  if (it != passwordAttempts_.end()) until = std::max(until, it->second.blockedUntilMs);
  return until;
}

// Counts the failure twice, for the connection and for its address, each with its own free
// allowance and its own block.
void GameService::WrongPassword(Connection& c) {
  ++c.wrongPasswords;
  if (const uint64_t wait = BackoffMs(c.wrongPasswords, core_.config.passwordAttemptsPerConnection))
    c.passwordBlockedUntilMs = core_.now + wait;
  if (passwordAttempts_.size() >= MAX_TRACKED_ADDRESSES) {
    // Keep the table bounded: what is not blocking anyone now goes first.
    std::erase_if(passwordAttempts_, [this](const auto& e) { return e.second.blockedUntilMs <= core_.now; });
    if (passwordAttempts_.size() >= MAX_TRACKED_ADDRESSES) passwordAttempts_.clear();
  }
  // Looked up after the clean-up above, since this may insert an entry and an earlier reference
  // could have been erased by it.
  Attempts& a = passwordAttempts_[HostOf(c.address)];
  ++a.wrong;
  a.lastWrongMs = core_.now;
  if (const uint64_t wait = BackoffMs(a.wrong, core_.config.passwordAttemptsPerAddress))
    a.blockedUntilMs = core_.now + wait;
}

// Stores an admission for one user, room and operation; announcing the same ticket again replaces
// the entry and restarts its time.
void GameService::AddTicket(const ExpectClient& m) {
  tickets_[m.ticket] = Ticket{m.userId, m.roomName, static_cast<Operation>(m.operation),
                              core_.now + core_.config.ticketTimeoutMs};
}

// A ticket works once. A request that does not match leaves it in place, so the user it was meant
// for can still use it until it expires.
bool GameService::ConsumeTicket(const std::string& ticket, const Connection& c, Operation op,
                                const std::string& roomName) {
  auto it = tickets_.find(ticket);
  if (it == tickets_.end()) return false;
  const Ticket& t = it->second;
  // A random join is admitted under its own operation, yet the client arrives here with a plain
  // JoinRoom for the chosen room. The reverse is not accepted.
  const bool joinLike = op == Operation::JoinRoom && t.operation == Operation::JoinRandomRoom;
  // The last millisecond still counts: a ticket with expiresMs equal to now is accepted, and the
  // sweep in Tick drops only those strictly below now.
  const bool ok = t.expiresMs >= core_.now && t.userId == c.userId && t.roomName == roomName &&
                  (t.operation == op || joinLike);
  if (ok) tickets_.erase(it);
  return ok;
}

// The ticket is spent first, so a request refused further down, for a taken name for example,
// needs a new admission.
void GameService::CreateWithTicket(Connection& c, const CreateRoom& m) {
  if (!ConsumeTicket(m.ticket, c, Operation::CreateRoom, m.name)) {
    return core_.Refuse(c, Operation::CreateRoom, RoomError::InvalidTicket, "no admission from the master");
  }
  std::string message;
  RoomError error = CheckCreate(c, m, &message);
  if (error != RoomError::None) return core_.Refuse(c, Operation::CreateRoom, error, message);
  if (rooms_.count(m.name))
    return core_.Refuse(c, Operation::CreateRoom, RoomError::RoomNameTaken, "name taken");
  Create(c, m, m.name);
}

void GameService::JoinWithTicket(Connection& c, const JoinRoom& m) {
  if (!ConsumeTicket(m.ticket, c, Operation::JoinRoom, m.name)) {
    return core_.Refuse(c, Operation::JoinRoom, RoomError::InvalidTicket, "no admission from the master");
  }
  Room* room = Find(m.name);
  if (!room) return core_.Refuse(c, Operation::JoinRoom, RoomError::RoomNotFound, "no room " + m.name);
  // The password is passed even when empty, so that JoinExisting can tell a protected room's
  // caller that one is required.
  JoinExisting(c, *room, m.playerProperties, &m.password, Operation::JoinRoom);
}

void GameService::Leave(Connection& c) {
  if (c.roomName.empty()) return;
  auto it = rooms_.find(c.roomName);
  // The connection names a room that is gone; clearing both fields lets it join another one.
  if (it == rooms_.end()) {
    c.roomName.clear();
    c.room = nullptr;
    return;
  }
  Room& room = *it->second;
  // Done while c still carries its actor number, which picks out the tickets to retire.
  RetireRejoinTickets(room.Name(), c.actor, "the member left the room");
  room.Leave(c);
  // May destroy the room, so neither room nor it may be used after this call.
  CloseIfDeserted(it, "last member left");
}

// Erases the room when it is empty and otherwise reports its change. Callers must treat the
// iterator and references to the room as invalid afterwards.
void GameService::CloseIfDeserted(std::map<std::string, std::unique_ptr<Room>>::iterator it,
                                  const char* why) {
  Room& room = *it->second;
  if (room.IsEmpty()) {
    core_.Log(LogLevel::Info, "room closed " + Quote(room.Name()) + ": " + why);
    // Sent before the erase, because Info reads the room; this is the last report about it.
    if (reporter_) reporter_->RoomChanged(room.Info());
    rooms_.erase(it);
    trimPending_ = true;
  } else {
    Report(room);
  }
}

// Either a full leave or a kept slot. The slot is kept only when the drop was unexpected, the room
// has a grace period and the peer takes rejoin tickets.
void GameService::OnDisconnect(Connection& c, bool unexpected) {
  // A member that holds no ticket could never take its slot back.
  if (!unexpected || c.roomName.empty() || !c.room || c.room->RejoinGraceMs() == 0 || !c.takesRejoinTickets)
    return Leave(c);
  Room& room = *c.room;
  // Copied first, so the log line does not depend on what Deactivate leaves in c.
  const int32_t actor = c.actor;
  room.Deactivate(c);
  core_.Log(LogLevel::Info, "room " + Quote(room.Name()) + ": member " + std::to_string(actor) +
                                " dropped; slot kept for " + std::to_string(room.RejoinGraceMs()) + " ms");
  Report(room);
}

void GameService::IssueRejoinTicket(const Connection& c, Room& room) {
  if (room.RejoinGraceMs() == 0 || !c.takesRejoinTickets) return;
  // A member has at most one live ticket: issuing a new one kills those before it.
  RetireRejoinTickets(room.Name(), c.actor, TICKET_USED);
  RejoinTicket out;
  out.ticket = NewRejoinTicket();
  if (out.ticket.empty()) {
    core_.Log(LogLevel::Error, "room " + Quote(room.Name()) + ": no random bytes for a rejoin ticket");
    return;
  }
  out.graceMs = room.RejoinGraceMs();
  // A null dead reason marks the ticket as live. Live tickets have no expiry of their own; they
  // end when they are used, replaced or retired with the member.
  rejoinTickets_[out.ticket] = RejoinEntry{c.userId, room.Name(), c.actor, nullptr, 0};
  core_.Send(c.peer, out);
}

// Marks tickets dead instead of erasing them, so that a late Rejoin can be told the reason until
// forgetMs passes. The first reason is kept. Only the pointer to why is stored, so it must outlive
// the entry; callers pass string constants.
void GameService::RetireRejoinTickets(const std::string& roomName, int32_t actor, const char* why) {
  for (auto& [ticket, entry] : rejoinTickets_) {
    if (!entry.dead && entry.actor == actor && entry.roomName == roomName) {
      entry.dead = why;
      entry.forgetMs = core_.now + core_.config.ticketTimeoutMs;
    }
  }
}

// Gives a kept slot to a new connection. The checks up to the membership test change nothing in
// the ticket, so a refused attempt does not use it up.
void GameService::Rejoin(Connection& c, const RejoinRoom& m) {
  const Operation op = Operation::RejoinRoom;
  if (!c.roomName.empty()) return core_.Refuse(c, op, RoomError::AlreadyInRoom, "already in a room");
  // A peer that rejoins knows tickets, whatever protocol it speaks.
  c.takesRejoinTickets = true;
  auto t = rejoinTickets_.find(m.ticket);
  if (m.ticket.empty() || t == rejoinTickets_.end()) {
    return core_.Refuse(c, op, RoomError::InvalidTicket, "unknown rejoin ticket");
  }
  RejoinEntry& entry = t->second;
  if (entry.dead) return core_.Refuse(c, op, RoomError::InvalidTicket, entry.dead);
  if (entry.userId != c.userId) {
    return core_.Refuse(c, op, RoomError::InvalidTicket, "rejoin ticket of another user");
  }
  if (entry.roomName != m.name) {
    return core_.Refuse(c, op, RoomError::InvalidTicket, "rejoin ticket for another room");
  }
  Room* room = Find(m.name);
  if (!room || !room->Members().count(entry.actor)) {
    return core_.Refuse(c, op, RoomError::RoomNotFound, "the room no longer holds this member");
  }
  const int32_t actor = entry.actor;
  entry.dead = TICKET_USED;
  entry.forgetMs = core_.now + core_.config.ticketTimeoutMs;
  // A member back before its drop was noticed: the old connection gives the slot up now.
  const Room::Member& member = room->Members().at(actor);
  if (!member.inactive) {
    if (Connection* old = core_.Find(member.peer)) {
      // Cleared before the drop, so that if OnDisconnect runs for the old connection it finds no
      // room name, returns through Leave and does not touch the slot now held by c.
      old->roomName.clear();
      old->room = nullptr;
      old->actor = 0;
      core_.Drop(old->peer, DisconnectCause::DisconnectByServerLogic,
                 "its member rejoined over another connection");
    }
  }
  room->Reactivate(c, actor);
  core_.Log(LogLevel::Info,
            "room " + Quote(room->Name()) + ": member " + std::to_string(actor) + " rejoined");
  // What the member sent past this count never arrived (its old connection lost it): it sends it again.
  WritesTaken taken;
  taken.count = room->WritesTaken(actor);
  // Marks this count as already told, so AckWrites stays silent until another write is taken. With
  // a count of 12, the member resends from its 13th write.
  c.writesAcked = taken.count;
  core_.Send(c.peer, taken);
  IssueRejoinTicket(c, *room);
  Report(*room);
}

// Counts by message kind alone, whatever the room makes of the message. HandleInRoom does not call
// this, so the caller has to.
void GameService::CountWrite(Connection& c, const AnyMessage& message) {
  if (!c.room) return;
  const bool write = std::visit(
      [](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        // The same kinds that HandleInRoom passes to the room, apart from Stream. Member and
        // server must count alike, or a rejoined member would resend the wrong writes.
        return std::is_same_v<M, SetRoomProperties> || std::is_same_v<M, SetPlayerProperties> ||
               std::is_same_v<M, SetRoomSettings> || std::is_same_v<M, SetMasterClient> ||
               std::is_same_v<M, Rpc> || std::is_same_v<M, Instantiate> || std::is_same_v<M, Destroy> ||
               std::is_same_v<M, LoadLevel>;
      },
      message);
  if (write) c.room->CountWrite(c.actor);
}

// Sends the running total, not one answer per write: going from 5 acknowledged to 8 taken sends a
// single message with 8.
void GameService::AckWrites(Connection& c) {
  if (!c.room || !c.takesRejoinTickets) return;
  const uint32_t taken = c.room->WritesTaken(c.actor);
  if (taken == c.writesAcked) return;
  c.writesAcked = taken;
  WritesTaken out;
  out.count = taken;
  core_.Send(c.peer, out);
}

void GameService::HandleInRoom(Connection& c, AnyMessage& message, std::span<const uint8_t> raw) {
  Room* room = c.room;
  // Accepted outside a room too; the flag then makes the next create or join issue a ticket.
  if (std::holds_alternative<AskRejoinTickets>(message)) {
    c.takesRejoinTickets = true;
    if (room) IssueRejoinTicket(c, *room);
    return;
  }
  if (!room) {
    // Streams and calls that cross a leave are expected; other writes get an answer.
    if (std::holds_alternative<Stream>(message) || std::holds_alternative<Rpc>(message)) return;
    // Stays None for a kind not listed below; the refusal is sent all the same.
    Operation op = Operation::None;
    if (std::holds_alternative<LeaveRoom>(message)) op = Operation::LeaveRoom;
    if (std::holds_alternative<SetRoomProperties>(message)) op = Operation::SetRoomProperties;
    if (std::holds_alternative<SetPlayerProperties>(message)) op = Operation::SetPlayerProperties;
    if (std::holds_alternative<SetRoomSettings>(message)) op = Operation::SetRoomSettings;
    if (std::holds_alternative<SetMasterClient>(message)) op = Operation::SetMasterClient;
    if (std::holds_alternative<Instantiate>(message)) op = Operation::Instantiate;
    if (std::holds_alternative<Destroy>(message)) op = Operation::Destroy;
    if (std::holds_alternative<LoadLevel>(message)) op = Operation::LoadLevel;
    return core_.Refuse(c, op, RoomError::NotInRoom, "not in a room");
  }
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, LeaveRoom>) {
          // May destroy the room, so the local room pointer must not be followed after this.
          Leave(c);
          core_.Send(c.peer, RoomLeft{});
        } else if constexpr (std::is_same_v<M, Stream>) {
          core_.NoteRoomTraffic(c, true);
          room->Handle(c, m, raw);
        } else if constexpr (std::is_same_v<M, SetRoomProperties> || std::is_same_v<M, SetPlayerProperties> ||
                             std::is_same_v<M, SetRoomSettings> || std::is_same_v<M, SetMasterClient> ||
                             std::is_same_v<M, Rpc> || std::is_same_v<M, Instantiate> ||
                             std::is_same_v<M, Destroy> || std::is_same_v<M, LoadLevel>) {
          if constexpr (std::is_same_v<M, Rpc>) core_.NoteRoomTraffic(c, false);
          room->Handle(c, m);
        }
      },
      message);
  // The LeaveRoom test has to come before TakeLobbyChanged, because room may already be gone;
  // Leave has done its own reporting.
  if (room && !std::holds_alternative<LeaveRoom>(message) && room->TakeLobbyChanged() && reporter_) {
    reporter_->RoomChanged(room->Info());
  }
}

// The change flag is taken before the reporter is tested, so it is taken even when there is no
// reporter.
void GameService::Report(Room& room) {
  if (room.TakeLobbyChanged() && reporter_) reporter_->RoomChanged(room.Info());
}

void GameService::Tick() {
  if (core_.now >= nextTrimMs_) {
    nextTrimMs_ = core_.now + TRIM_INTERVAL_MS;
    // Every use checks a ticket's time itself; these sweeps only free memory, so they run once a
    // second rather than on every tick over a ticket per player.
    std::erase_if(tickets_, [this](const auto& entry) { return entry.second.expiresMs < core_.now; });
    std::erase_if(rejoinTickets_, [this](const auto& entry) {
      return entry.second.dead && entry.second.forgetMs < core_.now;
    });
    // Both conditions are needed: a configured block may last longer than ten minutes, and
    // dropping its entry early would end it.
    std::erase_if(passwordAttempts_, [this](const auto& e) {
      return e.second.blockedUntilMs <= core_.now && core_.now - e.second.lastWrongMs > ATTEMPTS_FORGOTTEN_MS;
    });
    // What a closed room held (objects, properties) returns to the system rather than staying with
    // the allocator; a hostile room could otherwise leave the process at its high-water mark.
    if (trimPending_) {
      trimPending_ = false;
      malloc_trim(0);
    }
  }
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    // Fetched before the room can be erased; erasing from a std::map leaves iterators to other
    // entries valid.
    auto next = std::next(it);
    Room& room = *it->second;
    for (int32_t actor : room.ExpiredInactive(core_.now)) {
      // Leaves the reason on the ticket, so a member that comes back too late hears that the grace
      // period is over rather than that its slot is missing.
      RetireRejoinTickets(room.Name(), actor, "rejoin ticket expired: the grace period is over");
      room.RemoveMember(actor);
      core_.Log(LogLevel::Info, "room " + Quote(room.Name()) + ": member " + std::to_string(actor) +
                                    " did not return within the grace period");
    }
    if (room.IsEmpty()) CloseIfDeserted(it, "no member returned");
    it = next;
  }
}

}  // namespace roomnet
