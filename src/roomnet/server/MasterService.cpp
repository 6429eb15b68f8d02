/*
 * Decides which game server hosts a new room, finds rooms for joining clients, and keeps lobby
 * clients informed of changes. The directory at the centre maps each room name to its host and
 * last reported state; reports from the local service and from linked game servers both end in
 * Upsert or an erase. A request for a local room is carried out at once, while one for a remote
 * room goes through Admit, which tells the game server first and answers the client only when
 * TicketReady comes back. Tick must run regularly: it sends the collected lobby changes and
 * statistics and drops expired reservations and admissions.
 */
#include "roomnet/server/MasterService.h"

#include <algorithm>

namespace roomnet {
namespace {

// How long a name given to a remote game server stays held without that server reporting the room;
// the first report lifts the limit.
constexpr uint64_t RESERVATION_MS = 10000;
// Room lists are cut into messages well below the message limit.
constexpr size_t ROOM_LIST_CHUNK_BYTES = 32 * 1024;

// Differences are gathered over the whole of a instead of returning at the first one, so the time
// taken does not show how many leading characters were right. Unequal lengths set diff at the
// start: "ab" against "abc" finds no differing byte but still returns false.
bool SecretsEqual(const std::string& a, const std::string& b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return diff == 0;
}

// Each expected key must be present with an equal value; further properties of the room are
// ignored, and an empty table matches every room.
bool Matches(const Table& expected, const Table& lobbyProperties) {
  for (const auto& [key, value] : expected) {
    auto it = lobbyProperties.find(key);
    if (it == lobbyProperties.end() || !(it->second == value)) return false;
  }
  return true;
}

}  // namespace

MasterService::MasterService(ServerCore& core, GameService* local)
    : core_(core), local_(local), random_(std::random_device{}()) {}

void MasterService::RoomChanged(const RoomInfoRecord& info) {
  if (info.removed) {
    directory_.erase(info.name);
    MarkDirty(info);
    return;
  }
  Upsert(info, LOCAL);
}

void MasterService::Upsert(const RoomInfoRecord& info, uint32_t host) {
  auto [it, inserted] = directory_.try_emplace(info.name);
  Entry& e = it->second;
  // A room gets its age number at its first real report, not when its name is reserved. Later
  // reports keep it, which is what lets HandleJoinRandom pick the oldest room.
  if (inserted || e.reserved) e.sequence = nextSequence_++;
  e.info = info;
  e.host = host;
  e.reserved = false;
  MarkDirty(info);
}

// The client gets a full snapshot now and changes from Tick afterwards. A change still waiting in
// dirty_ is already in the snapshot, so the client may receive it twice.
void MasterService::HandleJoinLobby(Connection& c) {
  c.inLobby = true;
  lobby_.insert(c.peer);
  core_.Send(c.peer, LobbyJoined{});
  std::vector<RoomInfoRecord> rooms;
  for (const auto& [name, e] : directory_) {
    if (!e.reserved && e.info.isOpen && e.info.isVisible) rooms.push_back(e.info);
  }
  SendRoomList(rooms, true, c.peer);
}

void MasterService::HandleLeaveLobby(Connection& c) {
  c.inLobby = false;
  lobby_.erase(c.peer);
  core_.Send(c.peer, LobbyLeft{});
}

void MasterService::OnEnterRoom(Connection& c) {
  // Members of a room no longer follow the lobby.
  c.inLobby = false;
  lobby_.erase(c.peer);
}

// With only set, the list goes to that one peer; with 0 it goes to everyone in the lobby. Starting
// from one chunk means an empty full list is still sent, so a client joining an empty lobby gets
// its answer.
void MasterService::SendRoomList(const std::vector<RoomInfoRecord>& rooms, bool full, PeerId only) {
  std::vector<RoomList> chunks(1);
  chunks[0].full = full;
  size_t bytes = 0;
  for (const RoomInfoRecord& r : rooms) {
    const size_t size = EncodedSize(r.properties) + r.name.size() + 16;
    // The size is an estimate, checked before the room is added: at 32000 bytes, a room of 1000
    // would make 33000, over the 32768 limit, so it opens a new chunk and the count restarts at
    // 1000. A chunk without rooms never splits, so an oversized room travels alone instead of
    // leaving an empty message before it.
    if (!chunks.back().rooms.empty() &&
        (bytes + size > ROOM_LIST_CHUNK_BYTES || chunks.back().rooms.size() >= MAX_ROOMS_PER_LIST_MESSAGE)) {
      chunks.emplace_back();
      // Only the first chunk may carry the full flag; the rest continue the same list.
      chunks.back().full = false;
      bytes = 0;
    }
    chunks.back().rooms.push_back(r);
    bytes += size;
  }
  std::vector<uint8_t> encoded;
  for (const RoomList& chunk : chunks) {
    if (!core_.EncodeShared(chunk, encoded)) continue;
    if (only) {
      core_.transport.Queue(only, Channel::Reliable, encoded);
    } else {
      for (PeerId peer : lobby_) core_.transport.Queue(peer, Channel::Reliable, encoded);
    }
  }
}

uint32_t MasterService::ChooseHost() const {
  // Least loaded by members, then by rooms; this process's own game server wins a tie.
  uint32_t best = NOWHERE;
  uint64_t bestPlayers = UINT64_MAX, bestRooms = UINT64_MAX;
  if (local_ && local_->AcceptsRooms()) {
    best = LOCAL;
    bestPlayers = local_->PlayerCount();
    bestRooms = local_->RoomCount();
  }
  for (const auto& [id, gs] : gameServers_) {
    if (gs.draining) continue;
    // Rooms placed since the server's last load report count as one member and one room each, so a
    // burst of creates does not all land on the same server. A server that reported 10 members and
    // 2 rooms and was given 3 more is weighed as 13 and 5.
    const uint64_t players = gs.players + gs.placedSinceReport;
    const uint64_t rooms = gs.rooms + gs.placedSinceReport;
    if (players < bestPlayers || (players == bestPlayers && rooms < bestRooms)) {
      best = id;
      bestPlayers = players;
      bestRooms = rooms;
    }
  }
  return best;
}

std::string MasterService::UniqueName() {
  static constexpr char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (;;) {
    std::string name;
    for (int i = 0; i < 10; ++i) name += ALPHABET[random_() % (sizeof ALPHABET - 1)];
    // The local service is asked as well, because its rooms enter the directory only through
    // RoomChanged.
    if (!directory_.count(name) && !(local_ && local_->Find(name))) return name;
  }
}

std::string MasterService::NewTicket() {
  // Tickets admit a client to a game server, so they come from the system's random source.
  std::random_device device;
  static constexpr char HEX[] = "0123456789abcdef";
  std::string ticket;
  // Eight 32-bit words give 64 hex digits. Bytes are taken lowest first, and the low digit of each
  // byte first, so the word 0x000000AB becomes "ba000000".
  for (int i = 0; i < 8; ++i) {
    uint32_t word = device();
    for (int j = 0; j < 4; ++j) {
      ticket += HEX[(word >> (j * 8)) & 0xF];
      ticket += HEX[(word >> (j * 8 + 4)) & 0xF];
    }
  }
  return ticket;
}

// The client's reply is prepared here but held in admissions_ until the game server confirms the
// ticket, so the client is not sent to a server that does not expect it yet.
void MasterService::Admit(Connection& c, uint32_t host, Operation op, const std::string& roomName) {
  auto gs = gameServers_.find(host);
  if (gs == gameServers_.end()) {
    return core_.Refuse(c, op, RoomError::NoGameServer, "the room's game server is gone");
  }
  ExpectClient expect;
  expect.ticket = NewTicket();
  expect.userId = c.userId;
  expect.operation = static_cast<uint8_t>(op);
  expect.roomName = roomName;
  core_.Send(gs->second.link, expect);
  PendingAdmission& p = admissions_[expect.ticket];
  p.client = c.peer;
  p.reply.host = gs->second.host;
  p.reply.port = gs->second.port;
  p.reply.ticket = expect.ticket;
  p.reply.operation = static_cast<uint8_t>(op);
  p.reply.roomName = roomName;
  p.expiresMs = core_.now + core_.config.ticketTimeoutMs;
}

void MasterService::HandleCreate(Connection& c, const CreateRoom& m) {
  std::string message;
  RoomError error = local_ ? local_->CheckCreate(c, m, &message) : RoomError::None;
  if (error == RoomError::None && !c.roomName.empty()) {
    error = RoomError::AlreadyInRoom;
    message = "already in a room";
  }
  if (error == RoomError::None && m.maxPlayers > core_.config.maxRoomMembers) {
    error = RoomError::InvalidRequest;
    message = "capacity above the server's limit of " + std::to_string(core_.config.maxRoomMembers);
  }
  if (error != RoomError::None) return core_.Refuse(c, Operation::CreateRoom, error, message);
  const std::string name = m.name.empty() ? UniqueName() : m.name;
  // A reserved name counts as taken too, so two creates in quick succession cannot place the same
  // name on two servers.
  if (directory_.count(name) || (local_ && local_->Find(name))) {
    return core_.Refuse(c, Operation::CreateRoom, RoomError::RoomNameTaken,
                        "a room named " + name + " exists");
  }
  const uint32_t host = ChooseHost();
  if (host == NOWHERE) {
    return core_.Refuse(c, Operation::CreateRoom, RoomError::NoGameServer, "no game server can take a room");
  }
  if (host == LOCAL) {
    local_->Create(c, m, name);
    // A refused create leaves roomName empty, and the client then stays in the lobby.
    if (!c.roomName.empty()) OnEnterRoom(c);
    return;
  }
  // The reservation holds the name until the game server reports the room. Meanwhile it is left
  // out of room lists, random joins and statistics, but a join by name is already sent to its
  // host.
  Entry& e = directory_[name];
  e.info.name = name;
  e.info.removed = false;
  e.host = host;
  e.reserved = true;
  e.reservedUntilMs = core_.now + RESERVATION_MS;
  ++gameServers_[host].placedSinceReport;
  Admit(c, host, Operation::CreateRoom, name);
}

void MasterService::HandleJoin(Connection& c, const JoinRoom& m) {
  if (!c.roomName.empty())
    return core_.Refuse(c, Operation::JoinRoom, RoomError::AlreadyInRoom, "already in a room");
  auto it = directory_.find(m.name);
  if (it == directory_.end()) {
    return core_.Refuse(c, Operation::JoinRoom, RoomError::RoomNotFound, "no room named " + m.name);
  }
  // A room placed moments ago may not be reported yet; its game server knows whether it exists.
  if (it->second.reserved) return Admit(c, it->second.host, Operation::JoinRoom, m.name);
  if (it->second.host == LOCAL) {
    // The directory holds the last report, so the room itself is looked up again and may be gone.
    Room* room = local_ ? local_->Find(m.name) : nullptr;
    if (!room)
      return core_.Refuse(c, Operation::JoinRoom, RoomError::RoomNotFound, "no room named " + m.name);
    local_->JoinExisting(c, *room, m.playerProperties, &m.password, Operation::JoinRoom);
    if (!c.roomName.empty()) OnEnterRoom(c);
    return;
  }
  // The game server checks the password; refuse early what the master already knows.
  const RoomInfoRecord& info = it->second.info;
  if (!info.isOpen)
    return core_.Refuse(c, Operation::JoinRoom, RoomError::RoomClosed, "room " + m.name + " is closed");
  if (info.playerCount >= info.maxPlayers) {
    return core_.Refuse(c, Operation::JoinRoom, RoomError::RoomFull, "room " + m.name + " is full");
  }
  Admit(c, it->second.host, Operation::JoinRoom, m.name);
}

void MasterService::HandleJoinRandom(Connection& c, const JoinRandomRoom& m) {
  if (!c.roomName.empty()) {
    return core_.Refuse(c, Operation::JoinRandomRoom, RoomError::AlreadyInRoom, "already in a room");
  }
  // Oldest matching room first, so rooms fill up before new ones start. Rooms with a password are
  // never joined at random: only a join by name can present it.
  const Entry* best = nullptr;
  for (const auto& [name, e] : directory_) {
    const RoomInfoRecord& r = e.info;
    if (e.reserved || !r.isOpen || !r.isVisible || r.hasPassword || r.playerCount >= r.maxPlayers) continue;
    // A requested capacity of 0 accepts rooms of any size; any other value must be equal, so
    // asking for 4 passes over a room for 8.
    if (m.maxPlayers != 0 && r.maxPlayers != m.maxPlayers) continue;
    if (!Matches(m.expected, r.properties)) continue;
    if (!best || e.sequence < best->sequence) best = &e;
  }
  if (!best) return core_.Refuse(c, Operation::JoinRandomRoom, RoomError::NoMatchFound, "no matching room");
  if (best->host == LOCAL) {
    Room* room = local_ ? local_->Find(best->info.name) : nullptr;
    if (!room) return core_.Refuse(c, Operation::JoinRandomRoom, RoomError::NoMatchFound, "no matching room");
    local_->JoinExisting(c, *room, m.playerProperties, nullptr, Operation::JoinRandomRoom);
    if (!c.roomName.empty()) OnEnterRoom(c);
    return;
  }
  Admit(c, best->host, Operation::JoinRandomRoom, best->info.name);
}

void MasterService::HandleRegister(Connection& c, const RegisterGameServer& m) {
  // With no secret configured, every registration is refused; comparing alone would let an empty
  // secret match.
  if (core_.config.gameServerSecret.empty() || !SecretsEqual(m.secret, core_.config.gameServerSecret)) {
    core_.Drop(c.peer, DisconnectCause::InvalidAuthentication,
               "game server registration with a wrong secret");
    return;
  }
  // Ids count up and are not reused when a server leaves, so a server that registers again gets a
  // new one. The id is what ties the connection, its entry here and the host of its rooms
  // together.
  const uint32_t id = nextGameServerId_++;
  c.state = ConnectionState::GameServerLink;
  c.gameServerId = id;
  GameServerEntry& gs = gameServers_[id];
  gs.link = c.peer;
  gs.host = m.host;
  gs.port = m.port;
  GameServerAccepted accepted;
  accepted.serverId = id;
  core_.Send(c.peer, accepted);
  core_.stats.registeredGameServers = gameServers_.size();
  core_.Log(LogLevel::Info, "game server " + std::to_string(id) + " registered from " + c.address +
                                " serving " + Quote(m.host) + ":" + std::to_string(m.port));
}

void MasterService::HandleLink(Connection& link, AnyMessage& message) {
  auto gs = gameServers_.find(link.gameServerId);
  if (gs == gameServers_.end()) return;
  if (auto* load = std::get_if<GameServerLoad>(&message)) {
    gs->second.players = load->players;
    gs->second.rooms = load->rooms;
    // The new figures replace the old ones, and the rooms placed before them are no longer added
    // on top.
    gs->second.placedSinceReport = 0;
  } else if (auto* rooms = std::get_if<GameServerRooms>(&message)) {
    for (const RoomInfoRecord& r : rooms->rooms) {
      auto existing = directory_.find(r.name);
      // A game server speaks only for its own rooms.
      if (existing != directory_.end() && existing->second.host != link.gameServerId) continue;
      if (r.removed) {
        if (existing != directory_.end()) directory_.erase(existing);
        MarkDirty(r);
      } else {
        // For a name reserved for this server, this turns the reservation into a listed room that
        // no longer expires.
        Upsert(r, link.gameServerId);
      }
    }
  } else if (std::holds_alternative<GameServerDraining>(message)) {
    if (!gs->second.draining) {
      gs->second.draining = true;
      core_.Log(LogLevel::Info,
                "game server " + std::to_string(link.gameServerId) + " is draining; no new rooms go there");
    }
  } else if (auto* ready = std::get_if<TicketReady>(&message)) {
    auto it = admissions_.find(ready->ticket);
    if (it == admissions_.end()) return;
    // The client may have disconnected while the game server was answering; the admission is used
    // up either way.
    if (Connection* client = core_.Find(it->second.client)) {
      OnEnterRoom(*client);
      core_.Send(client->peer, it->second.reply);
    }
    admissions_.erase(it);
  }
}

void MasterService::RemoveHostRooms(uint32_t host) {
  for (auto it = directory_.begin(); it != directory_.end();) {
    if (it->second.host == host) {
      // A copy is marked as removed and queued for the lobby, since the entry itself is erased
      // next.
      RoomInfoRecord removed = it->second.info;
      removed.removed = true;
      MarkDirty(removed);
      it = directory_.erase(it);
    } else {
      ++it;
    }
  }
}

void MasterService::OnDisconnect(Connection& c) {
  lobby_.erase(c.peer);
  if (c.state == ConnectionState::GameServerLink) {
    gameServers_.erase(c.gameServerId);
    // The rooms go with their server, so no later join is directed to a host that has left.
    RemoveHostRooms(c.gameServerId);
    core_.stats.registeredGameServers = gameServers_.size();
    core_.Log(LogLevel::Warning,
              "game server " + std::to_string(c.gameServerId) + " left; its rooms are gone");
  }
}

Statistics MasterService::CurrentStatistics() const {
  Statistics s;
  for (const auto& [name, e] : directory_) {
    // A reservation has no reported room behind it yet.
    if (e.reserved) continue;
    ++s.rooms;
    s.playersInRooms += e.info.playerCount;
  }
  for (const auto& [peer, c] : core_.connections) {
    if (c.state == ConnectionState::Client && c.roomName.empty() && !c.dropping) ++s.playersOnMaster;
  }
  s.playersOnServer = s.playersInRooms + s.playersOnMaster;
  return s;
}

void MasterService::Tick() {
  const uint64_t now = core_.now;
  // The time moves only when changes go out. With an interval of 500 and the last update at 2000,
  // a change at 2100 waits until 2500, while one at 9000 goes out on the next tick.
  if (now - lastLobbyUpdateMs_ >= core_.config.lobbyUpdateIntervalMs && !dirty_.empty()) {
    lastLobbyUpdateMs_ = now;
    std::vector<RoomInfoRecord> changed;
    for (auto& [name, info] : dirty_) changed.push_back(std::move(info));
    dirty_.clear();
    // With nobody in the lobby the changes can be dropped, because whoever joins later gets the
    // full list.
    if (!lobby_.empty()) SendRoomList(changed, false, 0);
  }
  if (now - lastStatisticsMs_ >= core_.config.statisticsIntervalMs) {
    lastStatisticsMs_ = now;
    std::vector<uint8_t> encoded;
    if (core_.EncodeShared(CurrentStatistics(), encoded)) {
      for (const auto& [peer, c] : core_.connections) {
        if (c.state == ConnectionState::Client && !c.dropping)
          core_.transport.Queue(peer, Channel::Reliable, encoded);
      }
    }
  }
  for (auto it = directory_.begin(); it != directory_.end();) {
    // No removal is announced, since a reservation was never listed. One made at 5000 lasts
    // through 15000 and goes on the first tick after that.
    if (it->second.reserved && it->second.reservedUntilMs < now) {
      it = directory_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(admissions_, [now](const auto& entry) { return entry.second.expiresMs < now; });
}

}  // namespace roomnet
