/*
 * Runs a networked client that holds one server link at a time, going from name server to master
 * to game server, or plays alone offline. Service is the heartbeat: it drains transport events,
 * runs the timers, dispatches the queue and sends streams, so nothing moves unless it is called
 * regularly. Decoded messages and local events share one ordered queue, and dispatching it updates
 * the state and calls the listeners. When a room link drops, the old room is kept while new
 * attempts run, and the rejoin snapshot is then compared with it, so listeners hear just the
 * differences.
 */
#include "roomnet/client/Client.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <set>

#include "roomnet/protocol/Transport.h"
#include "roomnet/protocol/Wire.h"

namespace roomnet {

const char* StateName(ClientState state) {
  switch (state) {
    case ClientState::Disconnected:
      return "Disconnected";
    case ClientState::ConnectingToNameServer:
      return "ConnectingToNameServer";
    case ClientState::ConnectedToNameServer:
      return "ConnectedToNameServer";
    case ClientState::ConnectingToMaster:
      return "ConnectingToMaster";
    case ClientState::ConnectedToMaster:
      return "ConnectedToMaster";
    case ClientState::Joining:
      return "Joining";
    case ClientState::ConnectingToGameServer:
      return "ConnectingToGameServer";
    case ClientState::Joined:
      return "Joined";
    case ClientState::Leaving:
      return "Leaving";
    case ClientState::Reconnecting:
      return "Reconnecting";
  }
  // Reached by a value outside the enumerators. The switch has no default, so a compiler can warn
  // when a new state is added without a name.
  return "?";
}

// Doubles the first delay once for each attempt after the first, up to the maximum; attempts 0 and
// 1 both give the first delay. With a first delay of 500 and a maximum of 4000, attempts 1 to 5
// wait 500, 1000, 2000, 4000 and 4000 ms. The doubling is done in 64 bits, so a step past the
// maximum is clamped before it is narrowed.
uint32_t ReconnectDelayMs(const ReconnectSettings& settings, uint32_t attempt) {
  uint64_t delay = settings.firstDelayMs;
  for (uint32_t i = 1; i < attempt && delay < settings.maxDelayMs; ++i) delay *= 2;
  return static_cast<uint32_t>(std::min<uint64_t>(delay, settings.maxDelayMs));
}

namespace {

// Room writes kept for sending again after a rejoin, until the room confirms them (at most; the oldest
// go first beyond). Without a ticket there is no rejoin, and only the few sent before it arrives count.
constexpr size_t MAX_UNCONFIRMED_WRITES = 4096;
constexpr size_t MAX_UNCONFIRMED_WITHOUT_TICKET = 64;
// Works beside the count limits: whichever bound is passed first makes SendWrite drop the oldest
// writes.
constexpr size_t MAX_UNCONFIRMED_WRITE_BYTES = 1024 * 1024;
// Links started again for one handshake the server let go of; a server that lets four go in a row is
// not answering.
constexpr uint32_t MAX_LINK_RESTARTS = 3;

// A steady clock, so that a change of the system time cannot fire or stall a timeout. Its values
// have no calendar meaning; only differences between them do.
uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// What the current link leads to. OnWelcome chooses its next step by this value.
enum class ServerKind : uint8_t { None, Name, Master, Game };
// What to do once the region list arrives: report it with ping times, go to one named region, or
// go to the quickest.
enum class NameIntent : uint8_t { List, Region, Best };

// Applies a set of changes in which a null value deletes its key. {a:1, b:2} merged with {a:null,
// c:3} becomes {b:2, c:3}. Merging into an empty table therefore leaves out the nulls, which the
// offline room relies on for its first properties.
void Merge(Table& table, const Table& changes) {
  for (const auto& [key, value] : changes) {
    if (value.IsNull()) {
      table.erase(key);
    } else {
      table[key] = value;
    }
  }
}

RoomInfo ToRoomInfo(const RoomInfoRecord& r) {
  RoomInfo info;
  info.name = r.name;
  info.isOpen = r.isOpen;
  info.isVisible = r.isVisible;
  info.removed = r.removed;
  info.hasPassword = r.hasPassword;
  info.playerCount = static_cast<int32_t>(r.playerCount);
  info.maxPlayers = static_cast<int32_t>(r.maxPlayers);
  info.properties = r.properties;
  return info;
}

}  // namespace

// All state behind the public Client. The callbacks queued here capture `this` or a reference to
// it, so the object must stay where it is for as long as the queue lives.
struct Client::Impl {
  // Members are initialised in the order they are declared: `settings` comes first, and userId and
  // nickname are then copied from it. Declaring them ahead of `settings` would read it before it
  // exists.
  explicit Impl(ClientSettings s)
      : settings(std::move(s)), userId(settings.userId), nickname(settings.nickname) {}

  ClientSettings settings;
  Transport transport;
  CustomTypeRegistry types;
  // Pointers that are not owned. A listener has to be removed before it is destroyed, or the next
  // event calls into freed memory.
  std::vector<ClientListener*> listeners;

  ClientState state = ClientState::Disconnected;
  bool offline = false;
  // The time the current step works with. Service refreshes it before each transport event and
  // before the timers; a public call that starts something timed refreshes it itself.
  uint64_t now = SteadyMs();

  // The one server this client talks to: the name server, a master or a game server.
  PeerId server = 0;
  ServerKind serverKind = ServerKind::None;
  std::string serverHost;
  uint16_t serverPort = 0;
  // Two stages of a link: serverConnected means the transport reports it up, welcomed means the
  // server's Welcome has been dispatched. Between the two the handshake is open, and Timers
  // watches for a server that has let it go.
  bool serverConnected = false, welcomed = false;
  uint64_t connectStartedMs = 0, lastReceiveMs = 0, lastPingMs = 0, linkUpMs = 0;
  uint32_t linkRestarts = 0;  // of the handshake under way (see RestartLink)

  NameIntent intent = NameIntent::List;
  std::string intentRegion;
  // Kept after moving on to a game server, since ReturnToMaster needs the address when the room
  // ends.
  std::string masterHost;
  uint16_t masterPort = 0;
  std::vector<RegionInfo> regions;
  // bestRegion outlives a disconnect and spares the next best-region connect its pinging;
  // currentRegion is cleared with the session.
  std::string bestRegion, currentRegion;

  // One temporary link that measures a region. `region` is an index into `regions`, so the two
  // lists belong together while pinging runs. A peer of 0 means there is no link, and bestMs stays
  // -1 until a first pong arrives.
  struct Probe {
    size_t region = 0;
    PeerId peer = 0;
    uint64_t startedMs = 0;
    uint32_t samples = 0;
    int32_t bestMs = -1;
    bool done = false;
  };
  std::vector<Probe> probes;
  bool pinging = false;

  // The room operation in flight, kept to repeat it on a game server the master sends us to.
  Operation joiningOp = Operation::None;
  // The last request of each sort. OnJoinGameServer adds the room's name and ticket to one of them
  // for the game server.
  roomnet::CreateRoom lastCreate;
  roomnet::JoinRoom lastJoin;
  roomnet::JoinRandomRoom lastRandom;
  // Set when the master sends us to a game server and taken back by that server's welcome, so the
  // operation is sent there once.
  bool hasPendingOp = false;
  Operation pendingOp = Operation::None;
  // Decides where the end of a room leads: back over a new link to the master, or simply back to
  // ConnectedToMaster on the link already open.
  bool onGameServer = false;

  bool inLobby = false;
  std::map<std::string, RoomInfo> roomList;
  ServerStatistics statistics;

  std::optional<JoinedRoom> room;
  int32_t localActor = 0;
  std::map<int32_t, NetworkObject> objects;
  // snapshotOpen is true from RoomJoined until RoomReady. Members reported in between were there
  // already and are not announced as entering.
  bool snapshotOpen = false, snapshotCreated = false;
  // Stream numbers per view id. They are compared by signed difference, so the order survives the
  // wrap of the 32-bit counter.
  std::map<int32_t, uint32_t> outgoingSequence, incomingSequence;
  // The newest data per view, waiting for the next send slot. A second SendStream before that slot
  // replaces the first.
  std::map<int32_t, Array> pendingStreams;
  uint64_t nextStreamSendMs = 0;
  std::string userId, nickname;

  // Everything received and every local event waits here, in order, until Service dispatches it.
  struct Item {
    // An item carries either a message or a local callback; when `local` is set, Dispatch runs it
    // and ignores `message`.
    AnyMessage message;
    std::function<void()> local;
    // False for notices that must reach the listeners even while the queue is held, such as a
    // disconnect during a level load.
    bool holdable = true;
  };
  std::deque<Item> queue;
  bool running = true;
  std::map<int32_t, Stream> heldStreams;

  // The room's one-time ticket for taking the slot back after a drop; kept here alone, never shown.
  std::string rejoinTicket;
  uint32_t rejoinGraceMs = 0;

  // Room writes sent since joining, and those the room has not confirmed (WritesTaken) yet: a drop can
  // lose what was on its way, and a rejoin sends that again in order.
  struct SentWrite {
    // Counted from 1 in sending order, the same count that WritesTaken reports back.
    uint32_t index = 0;
    AnyMessage message;
    // The encoded size, kept so that dropping the write subtracts exactly what adding it put on
    // the total.
    size_t bytes = 0;
  };
  uint32_t writesSent = 0;
  std::deque<SentWrite> unconfirmed;
  size_t unconfirmedBytes = 0;

  // A reconnect under way: where the room is, when the drop happened, the attempts, and the room as
  // the server sends it again (applied as a whole once the snapshot is complete).
  struct Rejoin {
    // Why the link dropped. If the rejoin fails, this is the cause OnDisconnected reports, not
    // that of the last failed attempt.
    DisconnectCause cause = DisconnectCause::None;
    std::string host;
    uint16_t port = 0;
    // The kind of server the room was on. Attempts connect as Game whatever it was, and
    // FinishRejoin puts this kind back.
    ServerKind kind = ServerKind::None;
    uint64_t droppedMs = 0, nextAttemptMs = 0;
    uint32_t attempt = 0;
    bool connecting = false;
    std::optional<uint32_t> writesTaken;  // how many of this member's writes the room has
    std::optional<JoinedRoom> room;
    std::map<int32_t, NetworkObject> objects;
    // Members the server reports as inactive. They are gathered apart from the players and marked
    // once the snapshot is complete, so the order of the two messages does not matter.
    std::set<int32_t> away;
  };
  std::optional<Rejoin> rejoin;

  int32_t rtt = -1;
  TrafficStats traffic;
  // Holds the encoded bytes of the last Send, reused to avoid an allocation per message. SendWrite
  // reads its size straight afterwards.
  std::vector<uint8_t> scratch;

  // --- Plumbing ---

  template <class F>
  void Raise(F&& f) {
    // Works on a copy, because a callback may add or remove listeners and that would invalidate
    // the loop. One added during an event hears from the next event on.
    const std::vector<ClientListener*> snapshot = listeners;
    for (ClientListener* l : snapshot) {
      // A listener removed by an earlier callback of this event hears nothing more.
      if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) f(*l);
    }
  }

  // Puts a callback in line behind what is already waiting. Public calls use it so that they
  // return before the listeners hear of the result.
  void Later(std::function<void()> f, bool holdable = true) {
    Item item;
    item.local = std::move(f);
    item.holdable = holdable;
    queue.push_back(std::move(item));
  }

  // Encodes a message and queues it on the channel its type names. True means queued, not
  // delivered; false means the link is not up or the message could not be encoded, and then
  // nothing was queued.
  template <class M>
  bool Send(const M& m) {
    if (!server || !serverConnected) return false;
    scratch.clear();
    if (!Encode(m, scratch)) return false;
    transport.Queue(server, M::CHANNEL, scratch);
    return true;
  }

  // A room write: sent like any message, counted, and kept until the room confirms it.
  template <class M>
  bool SendWrite(const M& m) {
    // A write that was not queued must not be counted: the numbering has to match the room's own
    // count of the writes it took.
    if (!Send(m)) return false;
    ++writesSent;
    // `scratch` still holds what Send encoded a moment ago, so its size is the size of this write.
    unconfirmed.push_back(SentWrite{writesSent, AnyMessage(m), scratch.size()});
    unconfirmedBytes += scratch.size();
    // Bounded: a room that hands no ticket never confirms anything, and nothing could be rejoined.
    const size_t maxCount = rejoinTicket.empty() ? MAX_UNCONFIRMED_WITHOUT_TICKET : MAX_UNCONFIRMED_WRITES;
    while (unconfirmed.size() > maxCount || unconfirmedBytes > MAX_UNCONFIRMED_WRITE_BYTES) DropOldestWrite();
    return true;
  }

  // Needs a non-empty list. The callers see to that: a count or byte total above its limit implies
  // at least one entry, and ConfirmWrites tests for it.
  void DropOldestWrite() {
    unconfirmedBytes -= unconfirmed.front().bytes;
    unconfirmed.pop_front();
  }

  // Drops the writes up to and including number `taken`. With 5, 6 and 7 waiting and taken = 6,
  // the differences are -1, 0 and 1, so 5 and 6 go and 7 stays. The signed difference keeps this
  // right when the counter wraps.
  void ConfirmWrites(uint32_t taken) {
    while (!unconfirmed.empty() && static_cast<int32_t>(unconfirmed.front().index - taken) <= 0)
      DropOldestWrite();
  }

  // Also restarts the numbering, which belongs to one stay in a room. FinishRejoin empties the
  // list without this, because after a rejoin the count has to run on.
  void ForgetWrites() {
    writesSent = 0;
    unconfirmed.clear();
    unconfirmedBytes = 0;
  }

  // Checks a message against the size bounds without sending it.
  template <class M>
  static bool Fits(const M& m) {
    // Uses a buffer of its own, so that a check leaves `scratch` alone and can be made without a
    // link.
    std::vector<uint8_t> bytes;
    return Encode(m, bytes);
  }

  // --- Progress lines ---

  void Note(const std::string& line) const {
    // Callers test debugLog as well, so that the text is not even built when nobody listens.
    if (settings.debugLog) settings.debugLog(line);
  }

  static const char* KindName(ServerKind kind) {
    switch (kind) {
      case ServerKind::Name:
        return "name server";
      case ServerKind::Master:
        return "master";
      case ServerKind::Game:
        return "game server";
      case ServerKind::None:
        break;
    }
    return "server";
  }

  std::string ServerText() const {
    return std::string(KindName(serverKind)) + " " + serverHost + ":" + std::to_string(serverPort);
  }

  // What the transport knows of the link to the server, for lines about a silence.
  std::string LinkText() const { return server ? Describe(transport.Link(server)) : "no link"; }

  bool OpenTransport() {
    // The transport is opened on first use and kept for later connections, so the options below
    // are read once per opening.
    if (transport.IsOpen()) return true;
    TransportOptions options;
    // Room for one probe per region beside the link to the server, with one peer to spare.
    options.maxPeers = 2 + MAX_REGIONS;
    options.maxPacketBytes = MAX_SERVER_PACKET_BYTES + 1024;
    options.faults = settings.faults;
    std::string error;
    return transport.Open(options, &error);
  }

  // Begins a link and returns; the result comes later as a transport event. It does not close an
  // earlier link, so callers let go of that first, and setting `state` is left to them too. When
  // it returns false, the fields describing the server are unchanged.
  bool StartConnection(const std::string& host, uint16_t port, ServerKind kind) {
    if (!OpenTransport()) return false;
    std::string error;
    PeerId peer = transport.Connect(host, port, &error);
    if (!peer) return false;
    // ENet's own silence limit is a backstop behind the client's timeouts.
    transport.SetTimeout(peer, std::max(settings.timeoutMs, settings.connectTimeoutMs) + 5000);
    server = peer;
    serverKind = kind;
    serverHost = host;
    serverPort = port;
    serverConnected = false;
    welcomed = false;
    // The clocks start with the link, so that the connect timeout and the first ping count from
    // here and not from an earlier server.
    connectStartedMs = lastReceiveMs = lastPingMs = now;
    if (settings.debugLog) Note("connecting to " + ServerText());
    return true;
  }

  // Lets go of the link alone, for moving to another server: room, lobby and queue stay. With
  // `server` at 0, late events of the old peer match nothing in OnTransportEvent and are ignored.
  void CloseServerConnection() {
    if (server) transport.Disconnect(server, static_cast<uint32_t>(DisconnectCause::DisconnectByClientLogic));
    server = 0;
    serverKind = ServerKind::None;
    serverConnected = welcomed = false;
  }

  // Forgets everything tied to one stay in a room, the rejoin ticket and the unconfirmed writes
  // included. It raises no event and leaves `state` alone, so each caller sets the next state and
  // tells the listeners.
  void ClearRoom() {
    room.reset();
    rejoinTicket.clear();
    rejoinGraceMs = 0;
    localActor = 0;
    objects.clear();
    snapshotOpen = false;
    outgoingSequence.clear();
    incomingSequence.clear();
    pendingStreams.clear();
    heldStreams.clear();
    ForgetWrites();
  }

  // Ends the session: nothing of the room, the lobby or the queue survives; OnDisconnected follows
  // (after `first`, when given).
  void EndConnection(DisconnectCause cause, bool tellServer, std::function<void()> first = {}) {
    rejoin.reset();
    if (server) {
      if (tellServer) {
        transport.Disconnect(server, static_cast<uint32_t>(cause));
      } else {
        transport.DisconnectNow(server, static_cast<uint32_t>(cause));
      }
    }
    server = 0;
    serverKind = ServerKind::None;
    serverConnected = welcomed = false;
    linkRestarts = 0;
    for (Probe& p : probes) {
      if (p.peer) transport.DisconnectNow(p.peer, 0);
    }
    probes.clear();
    pinging = false;
    // Sends now what is waiting, the goodbye included, without relying on a further Service call.
    transport.Flush();
    ClearRoom();
    inLobby = false;
    roomList.clear();
    // Must come before the notices are queued below, or they would be cleared along with the rest.
    queue.clear();
    // A hold left from a level load must not carry over into the next session.
    running = true;
    state = ClientState::Disconnected;
    currentRegion.clear();
    hasPendingOp = false;
    onGameServer = false;
    joiningOp = Operation::None;
    if (first) Later(std::move(first), false);
    Later([this, cause] { Raise([&](ClientListener& l) { l.OnDisconnected(cause); }); }, false);
  }

  // --- Reconnecting after a drop inside a room ---

  // Only silence or a broken link inside a room is worth coming back from: a server that ended the
  // connection on purpose, or this client's own leave, is final.
  bool ShouldReconnect(DisconnectCause cause) const {
    const bool drop = cause == DisconnectCause::ClientTimeout || cause == DisconnectCause::ServerTimeout ||
                      cause == DisconnectCause::None;
    // The state must be Joined: a drop while still joining has no complete room to come back to,
    // and one while leaving is no loss. Without a ticket or a grace period the server keeps no
    // slot to ask for.
    return drop && settings.reconnect.enabled && !offline && state == ClientState::Joined && room &&
           !rejoinTicket.empty() && rejoinGraceMs > 0;
  }

  // Swaps the lost link for a Rejoin record and leaves `room`, `objects`, the ticket and the
  // unconfirmed writes in place, since FinishRejoin compares and resends from them. No attempt is
  // made here; ReconnectTick starts the first when its delay has passed.
  void BeginReconnect(DisconnectCause cause) {
    Rejoin r;
    r.cause = cause;
    r.host = serverHost;
    r.port = serverPort;
    r.kind = serverKind;
    r.droppedMs = now;
    r.nextAttemptMs = now + ReconnectDelayMs(settings.reconnect, 1);
    // Tells the server at once when it can still hear us, so that the others hear of it sooner.
    if (server) transport.DisconnectNow(server, static_cast<uint32_t>(cause));
    server = 0;
    serverKind = ServerKind::None;
    serverConnected = welcomed = false;
    rejoin = std::move(r);
    state = ClientState::Reconnecting;
    if (settings.debugLog)
      Note(std::string("dropped in room ") + (room ? room->name : "") + " (" + CauseName(cause) +
           "): reconnecting within its grace period of " + std::to_string(rejoinGraceMs) + " ms");
    // What the lost connection delivered but was not applied yet is superseded by the rejoin snapshot.
    std::erase_if(queue, [](const Item& item) { return !item.local; });
    pendingStreams.clear();
    heldStreams.clear();
    // Not holdable, so the game hears of the drop even while it is loading a level.
    Later([this, cause] { Raise([&](ClientListener& l) { l.OnReconnecting(cause); }); }, false);
  }

  // The last moment the room may still let this member in: its grace period runs from when the server
  // noticed the drop, which is at most the server's silence limit (taken as this client's own) after
  // the drop this client noticed. Past it nothing can come of another attempt.
  uint64_t RejoinDeadlineMs() const {
    // Dropped at 100000 with a grace period of 30000 and a silence limit of 10000, the last moment
    // is 140000.
    return rejoin ? rejoin->droppedMs + rejoinGraceMs + settings.timeoutMs : now;
  }

  // Runs once per Service while reconnecting and takes at most one step: give up, wait, or start
  // an attempt. The deadline is tested before the delay and the attempt limit, so an expired slot
  // ends the wait at once. GiveUp destroys the record that `r` refers to, which is why each such
  // call returns straight away.
  void ReconnectTick() {
    if (state != ClientState::Reconnecting || !rejoin) return;
    Rejoin& r = *rejoin;
    const bool slotGone = now >= RejoinDeadlineMs();
    if (r.connecting) {
      // An attempt that has not got through when the slot is gone is not worth finishing; one the
      // server has welcomed gets the room's own answer.
      if (slotGone && !welcomed) return GiveUp(0, GraceOverMessage());
      return;
    }
    if (slotGone) return GiveUp(0, GraceOverMessage());
    if (now < r.nextAttemptMs) return;
    // A maxAttempts of 0 sets no limit; the grace period alone then ends the attempts.
    if (settings.reconnect.maxAttempts > 0 && r.attempt >= settings.reconnect.maxAttempts) {
      return GiveUp(0,
                    "the room's server was not reached again in " + std::to_string(r.attempt) + " attempts");
    }
    ++r.attempt;
    r.connecting = true;
    if (settings.debugLog)
      Note("reconnect attempt " + std::to_string(r.attempt) + ", " + std::to_string(now - r.droppedMs) +
           " ms after the drop");
    // Connects as Game even when a master hosted the room, because OnWelcome sends the rejoin
    // request in its Game case.
    if (!StartConnection(r.host, r.port, ServerKind::Game)) AttemptFailed();
  }

  std::string GraceOverMessage() const {
    const uint32_t attempts = rejoin ? rejoin->attempt : 0;
    return "the room's server was not reached again within the grace period of " +
           std::to_string(rejoinGraceMs) + " ms (" + std::to_string(attempts) + " attempts in " +
           std::to_string(rejoin ? now - rejoin->droppedMs : 0) + " ms)";
  }

  // Drops the link of this attempt and schedules the next; the state stays Reconnecting. With a
  // first delay of 1000 and a high enough maximum, the wait after attempt 1 is the delay of
  // attempt 2, 2000 ms.
  void AttemptFailed() {
    if (!rejoin) return;
    if (server)
      transport.DisconnectNow(server, static_cast<uint32_t>(DisconnectCause::DisconnectByClientLogic));
    server = 0;
    serverKind = ServerKind::None;
    serverConnected = welcomed = false;
    rejoin->connecting = false;
    rejoin->nextAttemptMs = now + ReconnectDelayMs(settings.reconnect, rejoin->attempt + 1);
    if (settings.debugLog)
      Note("reconnect attempt " + std::to_string(rejoin->attempt) + " failed; the next in " +
           std::to_string(rejoin->nextAttemptMs - now) + " ms");
  }

  // Ends the session after a failed rejoin. Listeners hear OnRejoinFailed and then OnDisconnected
  // with the cause of the original drop. `code` is 0 when this client stopped trying by itself,
  // and the server's own code when it refused.
  void GiveUp(uint16_t code, const std::string& message) {
    if (settings.debugLog) Note("gave up rejoining: " + message);
    // Read before EndConnection, which resets `rejoin`.
    const DisconnectCause cause = rejoin ? rejoin->cause : DisconnectCause::ClientTimeout;
    EndConnection(cause, true, [this, code, message] {
      Raise([&](ClientListener& l) { l.OnRejoinFailed(code, message); });
    });
  }

  // Messages of the connection that is taking the slot back: the join snapshot is gathered, and
  // applied against the room as it was once the new ticket closes it.
  template <class M>
  void OnRejoinMessage(M& m) {
    if (!rejoin) return;
    Rejoin& r = *rejoin;
    if constexpr (std::is_same_v<M, Refused>) {
      if (static_cast<Operation>(m.operation) == Operation::RejoinRoom) GiveUp(m.code, m.message);
    } else if constexpr (std::is_same_v<M, RoomJoined>) {
      // A new RoomJoined starts the snapshot over, so objects and absences gathered before it are
      // dropped.
      JoinedRoom fresh = RoomFrom(m);
      r.room = std::move(fresh);
      r.objects.clear();
      r.away.clear();
    } else if constexpr (std::is_same_v<M, RoomMember>) {
      if (!r.room) return;
      // localActor still holds the number from before the drop, so PlayerFrom recognises this
      // client's own entry.
      r.room->players[m.actor] = PlayerFrom(m);
    } else if constexpr (std::is_same_v<M, Spawned>) {
      if (r.room) r.objects[m.viewId] = ObjectFrom(m);
    } else if constexpr (std::is_same_v<M, MemberActivity>) {
      if (m.active) {
        r.away.erase(m.actor);
      } else {
        r.away.insert(m.actor);
      }
    } else if constexpr (std::is_same_v<M, WritesTaken>) {
      r.writesTaken = m.count;
    } else if constexpr (std::is_same_v<M, RejoinTicket>) {
      // The ticket is taken as the end of the snapshot. One that arrives before any RoomJoined is
      // ignored, so FinishRejoin can count on a room being there.
      if (r.room) FinishRejoin(m);
    }
  }

  // The same instantiation, not a later one that took the freed view id.
  static bool SameObject(const NetworkObject& a, const NetworkObject& b) {
    // These are the values given at instantiation. Streams do not change `objects`, so an object
    // that has moved since still compares equal.
    return a.ownerActor == b.ownerActor && a.templateName == b.templateName && a.position == b.position &&
           a.rotation == b.rotation && a.data == b.data;
  }

  // The reverse of Merge: the result, merged into `before`, gives `after`. From {a:1, b:2} to
  // {a:1, c:3} it yields {c:3, b:null}, the null standing for a removed key.
  static Table Changes(const Table& before, const Table& after) {
    Table changed;
    for (const auto& [key, value] : after) {
      auto it = before.find(key);
      if (it == before.end() || !(it->second == value)) changed[key] = value;
    }
    for (const auto& [key, value] : before) {
      if (!after.count(key)) changed[key] = Value();
    }
    return changed;
  }

  // The room as it will be once the writes the room never got have been sent again: what this client
  // applied at once when it sent them (its objects made and destroyed, a level loaded) stands.
  void ApplyUnconfirmed(JoinedRoom& fresh, std::map<int32_t, NetworkObject>& freshObjects) const {
    // Goes in sending order, because a level load wipes the objects made before it and not those
    // made after. Writes that were not applied locally when sent, such as properties, are passed
    // over.
    for (const SentWrite& w : unconfirmed) {
      if (const auto* m = std::get_if<roomnet::Instantiate>(&w.message)) {
        NetworkObject o;
        o.viewId = m->viewId;
        // Owner 0 marks an object of the room itself, as in Client::Instantiate.
        o.ownerActor = m->roomObject ? 0 : localActor;
        o.templateName = m->templateName;
        o.position = m->position;
        o.rotation = m->rotation;
        o.data = m->data;
        freshObjects[o.viewId] = std::move(o);
      } else if (const auto* d = std::get_if<roomnet::Destroy>(&w.message)) {
        freshObjects.erase(d->viewId);
      } else if (const auto* l = std::get_if<roomnet::LoadLevel>(&w.message)) {
        fresh.level = l->level;
        freshObjects.clear();
      }
    }
  }

  // Uses Send, not SendWrite: these writes already have their numbers, and counting them again
  // would upset the match with the room's count. They stay in the list until the room confirms
  // them.
  void ResendUnconfirmed() {
    for (const SentWrite& w : unconfirmed) {
      std::visit(
          [this](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (!std::is_same_v<M, std::monostate>) Send(m);
          },
          w.message);
    }
  }

  void FinishRejoin(const RejoinTicket& ticket) {
    if (settings.debugLog)
      Note("rejoined room " + (rejoin->room ? rejoin->room->name : std::string()) + " at attempt " +
           std::to_string(rejoin->attempt) + ", " + std::to_string(now - rejoin->droppedMs) +
           " ms after the drop");
    // Taken out before any event is raised, so the reconnect counts as over and ReconnectAttempt
    // reads 0 inside the callbacks.
    Rejoin r = std::move(*rejoin);
    rejoin.reset();
    // A server that does not say what it took gets nothing again: better lost than twice.
    if (r.writesTaken) {
      // Leaves just the writes the room never received; these are laid over the snapshot and sent
      // again below.
      ConfirmWrites(*r.writesTaken);
    } else {
      unconfirmed.clear();
      unconfirmedBytes = 0;
    }
    JoinedRoom fresh = std::move(*r.room);
    ApplyUnconfirmed(fresh, r.objects);
    for (auto& [actor, p] : fresh.players) p.isInactive = r.away.count(actor) > 0;
    // The room as the listeners last knew it. Each event below comes from comparing it with the
    // new one.
    const JoinedRoom old = std::move(*room);
    std::map<int32_t, NetworkObject> oldObjects = std::move(objects);
    room = std::move(fresh);
    objects.clear();
    // Numbers from before the drop no longer apply. The first stream of each view is accepted
    // whatever its number.
    incomingSequence.clear();
    rejoinTicket = ticket.ticket;
    rejoinGraceMs = ticket.graceMs;
    serverKind = r.kind == ServerKind::None ? ServerKind::Game : r.kind;
    state = ClientState::Joined;
    // Ahead of anything the listeners send in answer to the events below.
    ResendUnconfirmed();
    // A level this client loaded shortly before the drop is in the old room already and was laid
    // over the new one too, so it compares equal and is not loaded twice.
    const bool levelChanged = room->level != old.level;

    // Objects that went away meanwhile first, so that members who left leave without them.
    for (auto& [viewId, o] : oldObjects) {
      auto kept = r.objects.find(viewId);
      if (!levelChanged && kept != r.objects.end() && SameObject(o, kept->second)) {
        // Carried over without an event; the last loop skips it because its id is already in
        // `objects`. When the level changed, nothing is kept and no OnDestroy is raised, as with
        // an ordinary level change.
        objects[viewId] = o;
      } else if (!levelChanged) {
        Raise([id = viewId](ClientListener& l) { l.OnDestroy(id); });
      }
    }
    for (const auto& [actor, p] : old.players) {
      if (!room->players.count(actor))
        Raise([&player = p](ClientListener& l) { l.OnPlayerLeftRoom(player); });
    }
    for (const auto& [actor, p] : room->players) {
      auto before = old.players.find(actor);
      if (before == old.players.end()) {
        Raise([&player = p](ClientListener& l) { l.OnPlayerEnteredRoom(player); });
        continue;
      }
      // Computed against the properties the listeners last saw, so removed keys arrive as nulls,
      // in the same form as an ordinary update.
      const Table changed = Changes(before->second.properties, p.properties);
      if (!changed.empty())
        Raise([&player = p, &changed](ClientListener& l) { l.OnPlayerPropertiesUpdate(player, changed); });
      if (p.isInactive != before->second.isInactive) {
        Raise([&player = p](ClientListener& l) {
          player.isInactive ? l.OnPlayerInactive(player) : l.OnPlayerActive(player);
        });
      }
    }
    const Table changed = Changes(old.properties, room->properties);
    if (!changed.empty()) Raise([&](ClientListener& l) { l.OnRoomPropertiesUpdate(changed); });
    if (room->isOpen != old.isOpen || room->isVisible != old.isVisible ||
        room->hasPassword != old.hasPassword || room->maxPlayers != old.maxPlayers ||
        room->lobbyKeys != old.lobbyKeys) {
      Raise([](ClientListener& l) { l.OnRoomSettingsChanged(); });
    }
    if (room->masterClientActor != old.masterClientActor) {
      auto master = room->players.find(room->masterClientActor);
      if (master != room->players.end()) {
        const Player p = master->second;
        Raise([&](ClientListener& l) { l.OnMasterClientSwitched(p); });
      }
    }
    if (levelChanged) {
      // The new level is loaded first; its objects arrive once it has, as they would for a late joiner.
      std::vector<Item> spawns;
      // Turned back into Spawned messages instead of being stored now: On adds each object and
      // raises OnInstantiate when its turn comes, after the level has loaded if the queue is held.
      for (auto& [viewId, o] : r.objects) {
        Item item;
        Spawned s;
        s.viewId = o.viewId;
        s.owner = o.ownerActor;
        s.templateName = o.templateName;
        s.position = o.position;
        s.rotation = o.rotation;
        s.data = o.data;
        item.message = std::move(s);
        spawns.push_back(std::move(item));
      }
      // Goes to the front, because anything already queued came after the snapshot and may refer
      // to these objects.
      queue.insert(queue.begin(), std::make_move_iterator(spawns.begin()),
                   std::make_move_iterator(spawns.end()));
      // Raised before the level load, so the game knows it is back in the room when it is asked to
      // load.
      Raise([](ClientListener& l) { l.OnRejoinedRoom(); });
      BeginLevelLoad(room->level);
      return;
    }
    for (auto& [viewId, o] : r.objects) {
      // What is left is new: an object made during the absence, or one that took over a view id
      // whose former owner was reported destroyed above.
      if (objects.count(viewId)) continue;
      objects[viewId] = o;
      Raise([&object = o](ClientListener& l) { l.OnInstantiate(object); });
    }
    Raise([](ClientListener& l) { l.OnRejoinedRoom(); });
  }

  // Leaves `players` empty; the RoomMember messages that follow fill it.
  static JoinedRoom RoomFrom(const RoomJoined& m) {
    JoinedRoom r;
    r.name = m.name;
    r.maxPlayers = static_cast<int32_t>(m.maxPlayers);
    r.isOpen = m.isOpen;
    r.isVisible = m.isVisible;
    r.hasPassword = m.hasPassword;
    r.publishUserId = m.publishUserId;
    r.lobbyKeys = m.lobbyKeys;
    r.properties = m.properties;
    r.masterClientActor = m.masterActor;
    r.level = m.level;
    return r;
  }

  // Depends on localActor, which must hold this client's number before the first member is
  // converted.
  Player PlayerFrom(const RoomMember& m) const {
    Player p;
    p.actorNumber = m.actor;
    p.userId = m.userId;
    p.nickname = m.nickname;
    p.properties = m.properties;
    p.isLocal = m.actor == localActor;
    return p;
  }

  static NetworkObject ObjectFrom(const Spawned& m) {
    NetworkObject o;
    o.viewId = m.viewId;
    o.ownerActor = m.owner;
    o.templateName = m.templateName;
    o.position = m.position;
    o.rotation = m.rotation;
    o.data = m.data;
    return o;
  }

  // Closes the present link and starts one to the master. The listeners hear of it when the
  // master's welcome arrives; if the link cannot even be started, the session ends.
  void SwitchToMaster(const std::string& host, uint16_t port) {
    CloseServerConnection();
    // ReturnToMaster passes masterHost itself, and assigning a string to itself leaves it
    // unchanged.
    masterHost = host;
    masterPort = port;
    onGameServer = false;
    state = ClientState::ConnectingToMaster;
    if (!StartConnection(host, port, ServerKind::Master))
      EndConnection(DisconnectCause::ExceptionOnConnect, false);
  }

  void ReturnToMaster() { SwitchToMaster(masterHost, masterPort); }

  // --- Receiving ---

  bool Acceptable(const AnyMessage& message) const {
    // Tests the values a message carries against the custom type registry. One refused value
    // rejects the whole message; types with no such values pass.
    return std::visit(
        [this](const auto& m) -> bool {
          using M = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<M, RpcCall>) return types.AcceptsAll(m.args);
          if constexpr (std::is_same_v<M, Stream>) return types.AcceptsAll(m.data);
          if constexpr (std::is_same_v<M, Spawned>) return types.AcceptsAll(m.data);
          if constexpr (std::is_same_v<M, RoomJoined> || std::is_same_v<M, RoomMember> ||
                        std::is_same_v<M, RoomPropertiesChanged> ||
                        std::is_same_v<M, PlayerPropertiesChanged>) {
            return types.AcceptsAll(m.properties);
          }
          if constexpr (std::is_same_v<M, roomnet::RoomList>) {
            for (const RoomInfoRecord& r : m.rooms) {
              if (!types.AcceptsAll(r.properties)) return false;
            }
          }
          return true;
        },
        message);
  }

  // Takes one packet apart. DecodeNext moves `offset` along, so a message that cannot be read is
  // counted and skipped, while a broken packet is abandoned because the next start is unknown.
  void OnPacket(PeerId peer, std::span<const uint8_t> bytes) {
    size_t offset = 0;
    AnyMessage message;
    for (;;) {
      DecodeStatus status = DecodeNext(bytes, offset, Sender::Server, message);
      if (status == DecodeStatus::End) break;
      if (status != DecodeStatus::Ok) {
        ++traffic.malformedReceived;
        if (status == DecodeStatus::Broken) break;
        continue;
      }
      ++traffic.messagesReceived;
      // Probe links have one use, their pongs; nothing else from them reaches the queue.
      if (peer != server) {
        OnProbeMessage(peer, message);
        continue;
      }
      // Handled on arrival and not queued, so a held queue does not add to the measured time.
      if (auto* pong = std::get_if<Pong>(&message)) {
        // Both times are cut to 32 bits and subtracted unsigned, which stays right across the
        // wrap: sent at 4294967290 and answered at 10 gives 16 ms.
        const int32_t sample = static_cast<int32_t>(static_cast<uint32_t>(now) - pong->clientTime);
        // Each sample counts for a quarter, which smooths single spikes: 100 followed by a sample
        // of 60 gives (300 + 60) / 4 = 90. The first sample is taken as it is.
        rtt = rtt < 0 ? sample : (rtt * 3 + sample) / 4;
        continue;
      }
      if (!Acceptable(message)) {
        ++traffic.malformedReceived;
        continue;
      }
      // Streams skip the queue while it is held, since a long level load would otherwise pile up
      // updates that are out of date by the time they are applied.
      if (auto* stream = std::get_if<Stream>(&message); stream && !running) {
        // While held, only the newest update of each view is kept.
        auto held = heldStreams.find(stream->viewId);
        if (held == heldStreams.end() || static_cast<int32_t>(stream->sequence - held->second.sequence) > 0) {
          heldStreams[stream->viewId] = std::move(*stream);
        } else {
          ++traffic.staleStreamsDropped;
        }
        continue;
      }
      Item item;
      item.message = std::move(message);
      queue.push_back(std::move(item));
    }
  }

  // Sorts an event by its peer: the current server, an unfinished probe, or neither. Events of
  // links already let go fall in the last group and are ignored.
  void OnTransportEvent(const TransportEvent& e) {
    if (e.peer == server && server) {
      switch (e.type) {
        case TransportEvent::Type::Connected: {
          // The link is up but of no use yet: the Hello sent below has to be answered by a Welcome
          // first.
          serverConnected = true;
          lastReceiveMs = linkUpMs = now;
          if (settings.debugLog)
            Note("link to " + ServerText() + " up after " + std::to_string(now - connectStartedMs) + " ms");
          Hello hello;
          hello.version = settings.protocolVersion;
          hello.appId = settings.appId;
          hello.userId = userId;
          hello.nickname = nickname;
          Send(hello);
          break;
        }
        case TransportEvent::Type::Disconnected: {
          // A nonzero value is the reason the other side gave. Without one, a link that had been
          // up counts as a timeout, and one that never came up as a failed connect.
          DisconnectCause cause = e.data ? CauseFromWire(e.data)
                                         : (serverConnected ? DisconnectCause::ClientTimeout
                                                            : DisconnectCause::ExceptionOnConnect);
          if (settings.debugLog)
            Note("link to " + ServerText() + " closed (" + CauseName(cause) + ") after " +
                 std::to_string(now - connectStartedMs) + " ms");
          // The peer is gone already. Cleared first, so that the handlers below do not try to
          // disconnect it again.
          server = 0;
          if (state == ClientState::Reconnecting) {
            AttemptFailed();
          } else if (ShouldReconnect(cause)) {
            BeginReconnect(cause);
          } else {
            EndConnection(cause, false);
          }
          break;
        }
        case TransportEvent::Type::Received:
          // Any packet counts as a sign of life, whatever it holds, even if none of it can be
          // decoded.
          lastReceiveMs = now;
          OnPacket(e.peer, e.bytes);
          break;
      }
      return;
    }
    for (Probe& p : probes) {
      if (p.peer != e.peer || p.done) continue;
      if (e.type == TransportEvent::Type::Connected) {
        SendProbePing(p);
      } else if (e.type == TransportEvent::Type::Disconnected) {
        // The region is finished early; samples it gave before the loss still count in PingTick.
        p.peer = 0;
        p.done = true;
      } else {
        OnPacket(e.peer, e.bytes);
      }
      return;
    }
  }

  // --- Region pinging ---

  void SendProbePing(Probe& p) {
    Ping ping;
    ping.clientTime = static_cast<uint32_t>(now);
    std::vector<uint8_t> bytes;
    // Encoded and queued by hand, because Send goes to `server`, and a probe is a different peer.
    if (Encode(ping, bytes)) transport.Queue(p.peer, Channel::Reliable, bytes);
  }

  // Sends the next ping when a pong arrives, until regionPingCount samples are in, so one ping per
  // region is under way at a time. The lowest sample is kept, as the one least disturbed by
  // waiting: 48, 41 and 55 give 41.
  void OnProbeMessage(PeerId peer, const AnyMessage& message) {
    const Pong* pong = std::get_if<Pong>(&message);
    if (!pong) return;
    for (Probe& p : probes) {
      if (p.peer != peer || p.done) continue;
      const int32_t sample = static_cast<int32_t>(static_cast<uint32_t>(now) - pong->clientTime);
      p.bestMs = p.bestMs < 0 ? sample : std::min(p.bestMs, sample);
      if (++p.samples >= settings.regionPingCount) {
        p.done = true;
        transport.DisconnectNow(p.peer, static_cast<uint32_t>(DisconnectCause::DisconnectByClientLogic));
        p.peer = 0;
      } else {
        SendProbePing(p);
      }
      return;
    }
  }

  // Opens a link to all regions at once, so the measuring takes about as long as the slowest
  // region, not the sum. The link to the name server stays open meanwhile.
  void StartPinging() {
    if (!OpenTransport()) return;
    probes.clear();
    for (size_t i = 0; i < regions.size(); ++i) {
      Probe p;
      p.region = i;
      p.startedMs = now;
      std::string error;
      p.peer = transport.Connect(regions[i].host, regions[i].port, &error);
      // A link that could not be started is finished at once, so it cannot hold up the others.
      p.done = p.peer == 0;
      probes.push_back(p);
    }
    pinging = true;
  }

  // Waits until each probe is finished or out of time, then writes the results into `regions` and,
  // if a best region was asked for, moves on to its master.
  void PingTick() {
    if (!pinging) return;
    bool all = true;
    for (Probe& p : probes) {
      if (!p.done && now - p.startedMs > settings.regionPingTimeoutMs) {
        if (p.peer) transport.DisconnectNow(p.peer, 0);
        p.peer = 0;
        p.done = true;
      }
      all = all && p.done;
    }
    if (!all) return;
    pinging = false;
    int best = -1;
    for (const Probe& p : probes) {
      // A region without a sample gets -1, which marks it as unreachable and not as very fast.
      regions[p.region].pingMs = p.samples > 0 ? std::max(p.bestMs, 0) : -1;
      // The strict comparison leaves a tie to the earlier region: pings of 40, -1 and 40 choose
      // the first.
      if (p.samples > 0 && (best < 0 || regions[p.region].pingMs < regions[best].pingMs)) {
        best = static_cast<int>(p.region);
      }
    }
    probes.clear();
    // Copied, because `regions` may have changed by the time the queued event runs.
    const std::vector<RegionInfo> list = regions;
    Later([this, list] { Raise([&](ClientListener& l) { l.OnRegionListReceived(list); }); });
    if (intent != NameIntent::Best) return;
    if (best < 0) return EndConnection(DisconnectCause::ExceptionOnConnect, true);
    // Remembered, so the next best-region connect can go straight there while the region is still
    // listed.
    bestRegion = regions[best].code;
    SwitchToMaster(regions[best].host, regions[best].port);
  }

  // --- Applying what arrived ---

  void Dispatch() {
    while (!queue.empty()) {
      // Looks at the front item alone, so the order holds even when an item further back would be
      // allowed through.
      if (!running && queue.front().holdable) return;
      // Moved out and removed before it runs, because the handler may add to the queue or clear
      // it.
      Item item = std::move(queue.front());
      queue.pop_front();
      if (item.local) {
        item.local();
      } else {
        Apply(item.message);
      }
    }
    if (running && !heldStreams.empty()) {
      // Taken out before delivery, since a callback may end the room, and clearing heldStreams
      // during the loop would invalidate it.
      auto held = std::move(heldStreams);
      heldStreams.clear();
      for (auto& [viewId, stream] : held) DeliverStream(stream);
    }
  }

  // Asks the listeners to load the level and then, if so configured, holds the queue so that
  // messages for the new level wait. The hold begins after the callbacks have returned; the game
  // ends it later with SetMessageQueueRunning(true).
  void BeginLevelLoad(const std::string& level) {
    if (settings.debugLog) Note("loading level " + level);
    Raise([&](ClientListener& l) { l.OnLoadLevel(level); });
    if (settings.holdMessagesWhileLoading) running = false;
  }

  // Passes on a stream if it is newer than the last one of its view. After number 7, a 6 or
  // another 7 is dropped and counted; a 9 is delivered and the missing 8 is not waited for.
  void DeliverStream(const Stream& m) {
    if (!room || state != ClientState::Joined) return;
    auto last = incomingSequence.find(m.viewId);
    if (last != incomingSequence.end() && static_cast<int32_t>(m.sequence - last->second) <= 0) {
      ++traffic.staleStreamsDropped;
      return;
    }
    incomingSequence[m.viewId] = m.sequence;
    Raise([&](ClientListener& l) { l.OnStream(m.viewId, m.data); });
  }

  // The server has confirmed the leave. From a game server the client still has to connect to the
  // master, whose welcome raises OnConnectedToMaster; on a master that hosted the room itself the
  // event is raised here.
  void LeftRoom() {
    ClearRoom();
    Raise([](ClientListener& l) { l.OnLeftRoom(); });
    if (onGameServer) {
      ReturnToMaster();
    } else {
      state = ClientState::ConnectedToMaster;
      Raise([](ClientListener& l) { l.OnConnectedToMaster(); });
    }
  }

  void RoomOperationFailed(const Refused& r) {
    if (settings.debugLog)
      Note("the room operation was refused (" + std::to_string(r.code) + "): " + r.message);
    // Reports the call the game made, not the one refused: a random join is finished on the game
    // server as a plain JoinRoom, yet its caller waits for OnJoinRandomFailed.
    const Operation reported = joiningOp == Operation::None ? static_cast<Operation>(r.operation) : joiningOp;
    joiningOp = Operation::None;
    hasPendingOp = false;
    ClearRoom();
    if (onGameServer) {
      ReturnToMaster();
    } else {
      state = ClientState::ConnectedToMaster;
    }
    // Raised after the state has changed, so a listener still on the master can try another room
    // from inside the callback. Coming from a game server, it has to wait for OnConnectedToMaster.
    Raise([&](ClientListener& l) {
      if (reported == Operation::CreateRoom) {
        l.OnCreateRoomFailed(r.code, r.message);
      } else if (reported == Operation::JoinRandomRoom) {
        l.OnJoinRandomFailed(r.code, r.message);
      } else {
        l.OnJoinRoomFailed(r.code, r.message);
      }
    });
  }

  void OnWelcome(const Welcome& w) {
    welcomed = true;
    // The handshake succeeded, so the next one starts with its full number of restarts.
    linkRestarts = 0;
    if (settings.debugLog)
      Note("welcomed by " + ServerText() + " " + std::to_string(now - linkUpMs) +
           " ms after the link came up");
    // The server has the last word on the id; later connections send this one in their Hello.
    userId = w.userId;
    switch (serverKind) {
      case ServerKind::Name:
        state = ClientState::ConnectedToNameServer;
        Send(GetRegions{});
        Raise([](ClientListener& l) { l.OnConnectedToNameServer(); });
        break;
      case ServerKind::Master:
        state = ClientState::ConnectedToMaster;
        currentRegion = w.regionCode;
        Raise([](ClientListener& l) { l.OnConnectedToMaster(); });
        break;
      case ServerKind::Game:
        // The room is asked for with its ticket, and the state stays Reconnecting so that On
        // routes the snapshot to OnRejoinMessage.
        if (state == ClientState::Reconnecting) {
          RejoinRoom m;
          m.name = room ? room->name : std::string();
          m.ticket = rejoinTicket;
          Send(m);
          break;
        }
        state = ClientState::Joining;
        if (hasPendingOp) {
          // Cleared before sending, so a further welcome cannot repeat the operation.
          hasPendingOp = false;
          if (pendingOp == Operation::CreateRoom) {
            Send(lastCreate);
          } else {
            // Serves random joins as well: the master has already picked the room, and
            // OnJoinGameServer turned the request into a join by name.
            Send(lastJoin);
          }
        }
        break;
      case ServerKind::None:
        break;
    }
  }

  void OnRegionList(const RegionList& m) {
    regions.clear();
    for (const RegionRecord& r : m.regions) regions.push_back(RegionInfo{r.code, r.name, r.host, r.port, -1});
    // Hands the listeners a copy of the list, so that changes to `regions` do not reach what they
    // were given.
    auto announce = [this] {
      const std::vector<RegionInfo> list = regions;
      Raise([&](ClientListener& l) { l.OnRegionListReceived(list); });
    };
    if (intent == NameIntent::Region) {
      auto it = std::find_if(regions.begin(), regions.end(),
                             [&](const RegionInfo& r) { return r.code == intentRegion; });
      if (it == regions.end()) return EndConnection(DisconnectCause::InvalidRegion, true);
      announce();
      return SwitchToMaster(it->host, it->port);
    }
    // A remembered region is used without pinging if the server still lists it; otherwise the
    // regions are measured again.
    if (intent == NameIntent::Best && !bestRegion.empty()) {
      auto it = std::find_if(regions.begin(), regions.end(),
                             [&](const RegionInfo& r) { return r.code == bestRegion; });
      if (it != regions.end()) {
        announce();
        return SwitchToMaster(it->host, it->port);
      }
    }
    if (regions.empty()) {
      announce();
      if (intent == NameIntent::Best) EndConnection(DisconnectCause::InvalidRegion, true);
      return;
    }
    // Reached for a plain list request as well as for the best region, so in both cases the list
    // is announced by PingTick, with ping times filled in.
    StartPinging();
  }

  // The master names the game server that has the room. The request is completed with the room's
  // name and ticket, the master's link is closed, and the request is sent when the new server
  // welcomes us. Ignored unless a join is under way.
  void OnJoinGameServer(const JoinGameServer& m) {
    if (state != ClientState::Joining) return;
    pendingOp = static_cast<Operation>(m.operation);
    if (pendingOp == Operation::CreateRoom) {
      // Taken from the master, as the caller may have left the name empty for the server to
      // choose.
      lastCreate.name = m.roomName;
      lastCreate.ticket = m.ticket;
    } else if (pendingOp == Operation::JoinRandomRoom) {
      // Started from an empty request, so the password of an earlier JoinRoom is not sent along.
      lastJoin = roomnet::JoinRoom{};
      lastJoin.name = m.roomName;
      lastJoin.playerProperties = lastRandom.playerProperties;
      lastJoin.ticket = m.ticket;
    } else {
      lastJoin.name = m.roomName;
      lastJoin.ticket = m.ticket;
    }
    hasPendingOp = true;
    CloseServerConnection();
    onGameServer = true;
    state = ClientState::ConnectingToGameServer;
    if (!StartConnection(m.host, m.port, ServerKind::Game))
      EndConnection(DisconnectCause::ExceptionOnConnect, false);
  }

  void Apply(AnyMessage& message) {
    std::visit([this](auto& m) { On(m); }, message);
  }

  // Applies one message according to its type and the present state. The order of the branches
  // matters: Welcome comes before the reconnect test because a rejoin needs it too, and the room
  // branches at the end stand behind a test for Joined that they rely on.
  template <class M>
  void On(M& m) {
    const bool inRoom = room.has_value() && (state == ClientState::Joined || state == ClientState::Joining);
    if constexpr (std::is_same_v<M, Welcome>) {
      OnWelcome(m);
    } else if (state == ClientState::Reconnecting) {
      OnRejoinMessage(m);
    } else if constexpr (std::is_same_v<M, RegionList>) {
      OnRegionList(m);
    } else if constexpr (std::is_same_v<M, LobbyJoined>) {
      inLobby = true;
      roomList.clear();
      Raise([](ClientListener& l) { l.OnJoinedLobby(); });
    } else if constexpr (std::is_same_v<M, LobbyLeft>) {
      inLobby = false;
      roomList.clear();
      Raise([](ClientListener& l) { l.OnLeftLobby(); });
    } else if constexpr (std::is_same_v<M, roomnet::RoomList>) {
      // Updates still on their way after the lobby was left are ignored.
      if (!inLobby) return;
      if (m.full) roomList.clear();
      std::vector<RoomInfo> changed;
      for (const RoomInfoRecord& r : m.rooms) {
        RoomInfo info = ToRoomInfo(r);
        // Rooms that are gone, hidden or closed leave the stored list but stay in `changed`, which
        // is how listeners learn to remove them.
        if (info.removed || !info.isVisible || !info.isOpen) {
          roomList.erase(info.name);
        } else {
          roomList[info.name] = info;
        }
        changed.push_back(std::move(info));
      }
      Raise([&](ClientListener& l) { l.OnRoomListUpdate(changed); });
    } else if constexpr (std::is_same_v<M, roomnet::Statistics>) {
      statistics =
          ServerStatistics{static_cast<int32_t>(m.playersOnServer), static_cast<int32_t>(m.playersInRooms),
                           static_cast<int32_t>(m.playersOnMaster), static_cast<int32_t>(m.rooms)};
      Raise([&](ClientListener& l) { l.OnStatisticsUpdate(statistics); });
    } else if constexpr (std::is_same_v<M, JoinGameServer>) {
      OnJoinGameServer(m);
    } else if constexpr (std::is_same_v<M, Refused>) {
      const auto op = static_cast<Operation>(m.operation);
      const bool roomOp =
          op == Operation::CreateRoom || op == Operation::JoinRoom || op == Operation::JoinRandomRoom;
      // A refusal answers the join in progress only in these two states; otherwise it goes to
      // OnOperationRefused.
      if (roomOp && (state == ClientState::Joining || state == ClientState::ConnectingToGameServer)) {
        return RoomOperationFailed(m);
      }
      if (op == Operation::Instantiate) {
        // Instantiate added the object at once without waiting for the room, so a refusal has to
        // take it back.
        auto it = objects.find(m.subject);
        // Dividing gives the actor whose range the id is from: with 1000 ids per actor, 3005
        // belongs to actor 3. The range is tested and not ownerActor, so a room object this client
        // made, with owner 0, is removed as well.
        if (it != objects.end() && it->second.viewId / VIEW_IDS_PER_ACTOR == localActor) objects.erase(it);
      }
      Raise([&](ClientListener& l) { l.OnOperationRefused(op, m.code, m.message, m.subject); });
    } else if constexpr (std::is_same_v<M, RoomJoined>) {
      if (state != ClientState::Joining) return;
      JoinedRoom r = RoomFrom(m);
      // Wipes what an earlier room left. localActor has to be set after this, since ClearRoom
      // resets it to 0.
      ClearRoom();
      room = std::move(r);
      localActor = m.actor;
      snapshotOpen = true;
      snapshotCreated = m.created;
      // Entering a room ends the stay in the lobby, and no LobbyLeft is waited for.
      if (inLobby) {
        inLobby = false;
        roomList.clear();
        Raise([](ClientListener& l) { l.OnLeftLobby(); });
      }
    } else if constexpr (std::is_same_v<M, RoomMember>) {
      if (!inRoom) return;
      const Player p = PlayerFrom(m);
      room->players[m.actor] = p;
      if (m.entered && !snapshotOpen) Raise([&](ClientListener& l) { l.OnPlayerEnteredRoom(p); });
    } else if constexpr (std::is_same_v<M, RoomReady>) {
      if (!room || state != ClientState::Joining) return;
      // The snapshot is complete. The state turns Joined before the callbacks below, so that they
      // can already write to the room.
      snapshotOpen = false;
      state = ClientState::Joined;
      joiningOp = Operation::None;
      if (settings.debugLog)
        Note("in room " + room->name + " as actor " + std::to_string(localActor) + " of " +
             std::to_string(room->PlayerCount()) + (room->level.empty() ? "" : ", level " + room->level));
      // The legacy protocol gets rejoin tickets only on request.
      if (settings.protocolVersion < PROTOCOL_VERSION && settings.reconnect.enabled) Send(AskRejoinTickets{});
      if (snapshotCreated) Raise([](ClientListener& l) { l.OnCreatedRoom(); });
      Raise([](ClientListener& l) { l.OnJoinedRoom(); });
      // Tested again, because a callback above may have ended the session and cleared the room.
      if (room && !room->level.empty()) BeginLevelLoad(room->level);
    } else if constexpr (std::is_same_v<M, RoomLeft>) {
      if (state == ClientState::Leaving) LeftRoom();
    } else if constexpr (std::is_same_v<M, RejoinTicket>) {
      // Follows the join snapshot; kept for a drop later on.
      if (!inRoom) return;
      rejoinTicket = m.ticket;
      rejoinGraceMs = m.graceMs;
    } else if constexpr (std::is_same_v<M, WritesTaken>) {
      if (inRoom) ConfirmWrites(m.count);
    } else if (!inRoom || state != ClientState::Joined) {
      return;  // what was on its way from a room this client has left
    } else if constexpr (std::is_same_v<M, PlayerLeft>) {
      auto it = room->players.find(m.actor);
      if (it == room->players.end()) return;
      // Copied before the entry is erased, so listeners still get the member's data although the
      // room no longer lists them.
      Player p = it->second;
      room->players.erase(it);
      Raise([&](ClientListener& l) { l.OnPlayerLeftRoom(p); });
    } else if constexpr (std::is_same_v<M, MemberActivity>) {
      auto it = room->players.find(m.actor);
      // A report that repeats the known state raises nothing: for a member already inactive,
      // active = false returns here.
      if (it == room->players.end() || it->second.isInactive == !m.active) return;
      it->second.isInactive = !m.active;
      const Player p = it->second;
      Raise([&](ClientListener& l) { m.active ? l.OnPlayerActive(p) : l.OnPlayerInactive(p); });
    } else if constexpr (std::is_same_v<M, MasterChanged>) {
      // Stored even if the member is not known here; the event needs the player's data and is
      // skipped in that case.
      room->masterClientActor = m.actor;
      auto it = room->players.find(m.actor);
      if (it == room->players.end()) return;
      Player p = it->second;
      Raise([&](ClientListener& l) { l.OnMasterClientSwitched(p); });
    } else if constexpr (std::is_same_v<M, RoomPropertiesChanged>) {
      Merge(room->properties, m.properties);
      Raise([&](ClientListener& l) { l.OnRoomPropertiesUpdate(m.properties); });
    } else if constexpr (std::is_same_v<M, PlayerPropertiesChanged>) {
      auto it = room->players.find(m.actor);
      if (it == room->players.end()) return;
      Merge(it->second.properties, m.properties);
      Player p = it->second;
      Raise([&](ClientListener& l) { l.OnPlayerPropertiesUpdate(p, m.properties); });
    } else if constexpr (std::is_same_v<M, RoomSettingsChanged>) {
      room->isOpen = m.isOpen;
      room->isVisible = m.isVisible;
      room->hasPassword = m.hasPassword;
      room->maxPlayers = static_cast<int32_t>(m.maxPlayers);
      room->lobbyKeys = m.lobbyKeys;
      Raise([](ClientListener& l) { l.OnRoomSettingsChanged(); });
    } else if constexpr (std::is_same_v<M, RpcCall>) {
      RemoteCall call{m.sender, m.viewId, m.method, m.args};
      Raise([&](ClientListener& l) { l.OnRemoteCall(call); });
    } else if constexpr (std::is_same_v<M, Spawned>) {
      const NetworkObject o = ObjectFrom(m);
      objects[o.viewId] = o;
      // A view id can be used again. With the old number left in place, the new object's streams,
      // which start from 1, would be dropped as stale.
      incomingSequence.erase(o.viewId);
      Raise([&](ClientListener& l) { l.OnInstantiate(o); });
    } else if constexpr (std::is_same_v<M, Despawned>) {
      objects.erase(m.viewId);
      incomingSequence.erase(m.viewId);
      Raise([&](ClientListener& l) { l.OnDestroy(m.viewId); });
    } else if constexpr (std::is_same_v<M, LevelChanged>) {
      room->level = m.level;
      // The old level's objects go without an OnDestroy each; listeners are expected to drop them
      // when OnLoadLevel comes.
      objects.clear();
      incomingSequence.clear();
      BeginLevelLoad(m.level);
    } else if constexpr (std::is_same_v<M, Stream>) {
      DeliverStream(m);
    }
  }

  // --- Timers ---

  // Starts the link to the same server again, for a handshake the server has let go of.
  void RestartLink() {
    // Copies the target and keeps `state` and the pending operation as they are, so the new link
    // continues the same handshake. linkRestarts counts these until a welcome or the end of the
    // session resets it.
    const std::string host = serverHost;
    const uint16_t port = serverPort;
    const ServerKind kind = serverKind;
    if (server)
      transport.DisconnectNow(server, static_cast<uint32_t>(DisconnectCause::DisconnectByClientLogic));
    server = 0;
    serverConnected = welcomed = false;
    ++linkRestarts;
    if (!StartConnection(host, port, kind)) EndConnection(DisconnectCause::ExceptionOnConnect, false);
  }

  // Before the welcome: the server has acknowledged nothing on the link, or nothing for as long while
  // packets wait for it to (it acknowledged the first of them and then let the link go).
  bool Unanswered(const TransportLink& link) const {
    // A negative time means nothing was ever acknowledged. Otherwise packets must be waiting: with
    // a limit of 3000 ms, two waiting packets and 3500 ms of silence count as unanswered, while an
    // idle link with none waiting does not.
    return link.sinceAcknowledgedMs < 0 ||
           (link.unacknowledged > 0 &&
            link.sinceAcknowledgedMs >= static_cast<int64_t>(settings.unansweredLinkMs));
  }

  // Judges the link in stages: up but not welcomed, not up yet, and silent. Each failure returns
  // at once, because the link the later tests would look at has been dropped or replaced.
  void Timers() {
    const bool reconnecting = state == ClientState::Reconnecting;
    if (server && serverConnected && !welcomed && now - linkUpMs >= settings.unansweredLinkMs) {
      const TransportLink link = transport.Link(server);
      if (Unanswered(link)) {
        if (settings.debugLog)
          Note(ServerText() + " acknowledged nothing " +
               (link.sinceAcknowledgedMs < 0
                    ? "in the " + std::to_string(now - linkUpMs) + " ms since the link came up"
                    : "of " + std::to_string(link.unacknowledged) + " packets in the last " +
                          std::to_string(link.sinceAcknowledgedMs) + " ms") +
               ": it has let the handshake go; " +
               (reconnecting || linkRestarts >= MAX_LINK_RESTARTS ? "this attempt failed"
                                                                  : "starting it again"));
        if (reconnecting) return AttemptFailed();
        // The first link and three restarts make four tries before the session is ended.
        if (linkRestarts < MAX_LINK_RESTARTS) return RestartLink();
        return EndConnection(DisconnectCause::ExceptionOnConnect, false);
      }
    }
    if (server && !serverConnected && now - connectStartedMs > settings.connectTimeoutMs) {
      // A link started again goes to a server that answered this client a moment ago: loss kept it
      // down, not an absent server, and it is started again while the handshake has restarts left.
      const bool again = !reconnecting && linkRestarts > 0 && linkRestarts < MAX_LINK_RESTARTS;
      if (settings.debugLog)
        Note("no link to " + ServerText() + " within " + std::to_string(settings.connectTimeoutMs) + " ms" +
             (again ? "; starting it again" : ""));
      if (reconnecting) return AttemptFailed();
      if (again) return RestartLink();
      return EndConnection(DisconnectCause::ExceptionOnConnect, false);
    }
    // Data from the server keeps resetting this clock. The pings below draw answers even when the
    // room is quiet, so a quiet room does not look like a dead link.
    if (server && serverConnected && now - lastReceiveMs > settings.timeoutMs) {
      if (settings.debugLog)
        Note(ServerText() + " silent for " + std::to_string(now - lastReceiveMs) + " ms" +
             (welcomed ? "" : " before its welcome") + ": " + LinkText());
      if (reconnecting) return AttemptFailed();
      if (ShouldReconnect(DisconnectCause::ClientTimeout))
        return BeginReconnect(DisconnectCause::ClientTimeout);
      return EndConnection(DisconnectCause::ClientTimeout, false);
    }
    ReconnectTick();
    if (server && serverConnected && now - lastPingMs >= settings.pingIntervalMs) {
      lastPingMs = now;
      Ping ping;
      ping.clientTime = static_cast<uint32_t>(now);
      Send(ping);
    }
    PingTick();
  }

  void SendStreams() {
    // The slot moves on only when something is sent, so the first stream after a pause leaves
    // without waiting.
    if (pendingStreams.empty() || now < nextStreamSendMs) return;
    // At least 1, which keeps the division below from dividing by zero. A rate of 20 gives 50 ms
    // between slots, and one above 1000 gives 0, which sends on each call.
    const int32_t rate = std::max(1, settings.sendRate);
    nextStreamSendMs = now + static_cast<uint64_t>(1000 / rate);
    if (!offline && state == ClientState::Joined) {
      for (auto& [viewId, data] : pendingStreams) {
        Stream s;
        s.viewId = viewId;
        // Numbered when sent and not when handed in, so a value replaced before its slot leaves no
        // gap. The first number is 1.
        s.sequence = ++outgoingSequence[viewId];
        s.data = std::move(data);
        Send(s);
      }
    }
    // Emptied even when nothing could be sent: a stream is of use only while it is fresh.
    pendingStreams.clear();
  }

  // The order matters. Reading the socket first lets packets that came in during a long frame
  // reset the silence clock before Timers judges it. Dispatching before SendStreams lets data that
  // callbacks hand in leave in the same call, and the flush at the end sends it off.
  void Service() {
    now = SteadyMs();
    if (transport.IsOpen()) {
      TransportEvent event;
      while (transport.Poll(event, 0)) {
        now = SteadyMs();
        OnTransportEvent(event);
      }
    }
    now = SteadyMs();
    Timers();
    Dispatch();
    SendStreams();
    if (transport.IsOpen()) transport.Flush();
  }

  // --- Offline play ---

  void EnterOfflineRoom(const std::string& name, const RoomOptions& options, const Table& playerProperties) {
    // Builds the room a server would have sent, with this client as actor 1, sole member and
    // master client.
    JoinedRoom r;
    r.name = name.empty() ? "offline" : name;
    r.maxPlayers = options.maxPlayers;
    r.isOpen = options.isOpen;
    r.isVisible = options.isVisible;
    r.hasPassword = !options.password.empty();
    r.publishUserId = options.publishUserId;
    r.lobbyKeys = options.lobbyKeys;
    Merge(r.properties, options.customProperties);
    r.masterClientActor = 1;
    Player me;
    me.actorNumber = 1;
    me.userId = userId;
    me.nickname = nickname;
    Merge(me.properties, playerProperties);
    me.isLocal = true;
    r.players[1] = me;
    // Clears the old room before the new one is stored, as it would otherwise wipe localActor and
    // the room just set.
    ClearRoom();
    room = std::move(r);
    localActor = 1;
    state = ClientState::Joined;
    inLobby = false;
    // Queued in the order a server would cause them, so game code needs no separate path for
    // offline play.
    Later([this] { Raise([](ClientListener& l) { l.OnCreatedRoom(); }); });
    Later([this] { Raise([](ClientListener& l) { l.OnJoinedRoom(); }); });
  }

  bool StartNameServer(const std::string& host, uint16_t port) {
    if (offline || state != ClientState::Disconnected) return false;
    // Refreshed because the last Service may be long ago, and an old time would shorten the
    // connect timeout.
    now = SteadyMs();
    if (!StartConnection(host, port, ServerKind::Name)) return false;
    state = ClientState::ConnectingToNameServer;
    return true;
  }

  // Stricter than asking whether `room` is set, which is also true while joining, leaving or
  // reconnecting, when room operations are refused.
  bool InRoomNow() const { return room.has_value() && state == ClientState::Joined; }

  // Sends changed settings or, offline, applies them. Only fields whose bit is in `mask` count.
  // Online the local room stays as it was until RoomSettingsChanged comes back.
  bool SendSettings(const SetRoomSettings& m) {
    if (!InRoomNow() || !Fits(m)) return false;
    if (!offline) return SendWrite(m);
    if (m.mask & SETTING_OPEN) room->isOpen = m.isOpen;
    if (m.mask & SETTING_VISIBLE) room->isVisible = m.isVisible;
    if (m.mask & SETTING_MAX_PLAYERS) room->maxPlayers = static_cast<int32_t>(m.maxPlayers);
    if (m.mask & SETTING_PASSWORD) room->hasPassword = !m.password.empty();
    if (m.mask & SETTING_LOBBY_KEYS) room->lobbyKeys = m.lobbyKeys;
    Later([this] { Raise([](ClientListener& l) { l.OnRoomSettingsChanged(); }); });
    return true;
  }

  // Finds the lowest free id in this actor's own range, so clients need not ask the server to
  // avoid a clash. With 1000 ids per actor, actor 2 gets 2001 to 2999. Returns 0 when all are
  // taken; ids of destroyed objects are handed out again.
  int32_t AllocateViewId() {
    for (int32_t i = 1; i < VIEW_IDS_PER_ACTOR; ++i) {
      const int32_t id = localActor * VIEW_IDS_PER_ACTOR + i;
      if (!objects.count(id)) return id;
    }
    return 0;
  }

  bool IsMine(int32_t viewId) const {
    if (!room) return false;
    // The role is not claimed while reconnecting, as the room may have given it to someone else
    // meanwhile.
    const bool master = room->masterClientActor == localActor && state != ClientState::Reconnecting;
    auto it = objects.find(viewId);
    if (it != objects.end())
      return it->second.ownerActor == localActor || (it->second.ownerActor == 0 && master);
    // Ids below the first actor's range belong to no actor and count as the master client's, even
    // without an entry in `objects`.
    return viewId > 0 && viewId < VIEW_IDS_PER_ACTOR && master;
  }
};

// --- Public API ---

Client::Client(ClientSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

// Says goodbye to the server without raising events; whatever is still queued is never dispatched.
Client::~Client() {
  if (impl_->server) {
    impl_->transport.Disconnect(impl_->server,
                                static_cast<uint32_t>(DisconnectCause::DisconnectByClientLogic));
    impl_->transport.Flush();
  }
}

// Ignores null and a listener already in the list, so nobody hears an event twice.
void Client::AddListener(ClientListener* listener) {
  if (listener &&
      std::find(impl_->listeners.begin(), impl_->listeners.end(), listener) == impl_->listeners.end()) {
    impl_->listeners.push_back(listener);
  }
}

// May be called from inside a callback: Raise looks each listener up again before calling it.
void Client::RemoveListener(ClientListener* listener) {
  std::erase(impl_->listeners, listener);
}

// OnPacket drops messages whose values this registry does not accept, so custom types belong here
// before a room that uses them is joined.
CustomTypeRegistry& Client::CustomTypes() {
  return impl_->types;
}

// Begins connecting and returns; true means started, and OnConnectedToMaster or OnDisconnected
// tells the result. Fails offline or when a session already exists.
bool Client::ConnectToMaster(const std::string& host, uint16_t port) {
  Impl& d = *impl_;
  if (d.offline || d.state != ClientState::Disconnected) return false;
  d.now = SteadyMs();
  d.masterHost = host;
  d.masterPort = port;
  d.onGameServer = false;
  if (!d.StartConnection(host, port, ServerKind::Master)) return false;
  d.state = ClientState::ConnectingToMaster;
  return true;
}

// Fetches and measures the regions, then stays on the name server; the game chooses where to go
// next.
bool Client::ConnectToNameServer(const std::string& host, uint16_t port) {
  impl_->intent = NameIntent::List;
  return impl_->StartNameServer(host, port);
}

// Goes on to the master of `regionCode` once the list arrives. A code that is not listed ends the
// session with InvalidRegion.
bool Client::ConnectToRegion(const std::string& host, uint16_t port, const std::string& regionCode) {
  impl_->intent = NameIntent::Region;
  impl_->intentRegion = regionCode;
  return impl_->StartNameServer(host, port);
}

// Uses the remembered best region if it is still listed, and otherwise pings them all and takes
// the quickest.
bool Client::ConnectToBestRegion(const std::string& host, uint16_t port) {
  impl_->intent = NameIntent::Best;
  return impl_->StartNameServer(host, port);
}

void Client::Disconnect() {
  Impl& d = *impl_;
  // Also ends offline mode itself. The queue is emptied before the notice is added, so
  // OnDisconnected is the one event left to hear.
  if (d.offline) {
    d.offline = false;
    d.ClearRoom();
    d.queue.clear();
    d.running = true;
    d.inLobby = false;
    d.state = ClientState::Disconnected;
    d.Later(
        [&d] {
          d.Raise([](ClientListener& l) { l.OnDisconnected(DisconnectCause::DisconnectByClientLogic); });
        },
        false);
    return;
  }
  // No session to end, so no second OnDisconnected is raised.
  if (d.state == ClientState::Disconnected) return;
  // The room hears the leave as a message of its own: a goodbye that gets lost on the way would
  // otherwise read as a drop, and keep the slot for a member who is not coming back.
  if (d.InRoomNow()) d.Send(roomnet::LeaveRoom{});
  d.EndConnection(DisconnectCause::DisconnectByClientLogic, true);
}

const std::string& Client::BestRegion() const {
  return impl_->bestRegion;
}
// Lets a game put back a code it stored from an earlier run. The code is checked against the
// region list when ConnectToBestRegion uses it.
void Client::SetBestRegion(const std::string& code) {
  impl_->bestRegion = code;
}
void Client::ForgetBestRegion() {
  impl_->bestRegion.clear();
}
const std::string& Client::CurrentRegion() const {
  return impl_->currentRegion;
}
const std::vector<RegionInfo>& Client::Regions() const {
  return impl_->regions;
}

// Turning it on requires a disconnected client; turning it off ends any offline room and raises
// OnDisconnected. Asking for the mode already set does nothing and returns true.
bool Client::SetOfflineMode(bool on) {
  Impl& d = *impl_;
  if (on == d.offline) return true;
  if (!on) {
    Disconnect();
    return true;
  }
  if (d.state != ClientState::Disconnected) return false;
  d.offline = true;
  // Poses as connected to a master, the state the lobby and room calls ask for, so they work
  // offline without a special case.
  d.state = ClientState::ConnectedToMaster;
  d.Later([&d] { d.Raise([](ClientListener& l) { l.OnConnectedToMaster(); }); });
  return true;
}

bool Client::OfflineMode() const {
  return impl_->offline;
}
ClientState Client::State() const {
  return impl_->state;
}

// Neither the name server nor a reconnect counts: room operations are not possible there.
bool Client::IsConnectedAndReady() const {
  const ClientState s = impl_->state;
  return s == ClientState::ConnectedToMaster || s == ClientState::Joining || s == ClientState::Joined ||
         s == ClientState::Leaving;
}

bool Client::InLobby() const {
  return impl_->inLobby;
}
bool Client::InRoom() const {
  return impl_->InRoomNow();
}
const std::string& Client::UserId() const {
  return impl_->userId;
}
const std::string& Client::Nickname() const {
  return impl_->nickname;
}
// Takes effect with the next Hello or the next offline room; a player already in a room keeps the
// old name.
void Client::SetNickname(const std::string& nickname) {
  impl_->nickname = nickname;
}
// Points into the client's own state and ends with the room, so it should not be kept across
// Service calls. It is also set during a reconnect, showing the room as it was before the drop.
const JoinedRoom* Client::CurrentRoom() const {
  return impl_->room ? &*impl_->room : nullptr;
}

const Player* Client::LocalPlayer() const {
  return FindPlayer(impl_->localActor);
}
int32_t Client::LocalActorNumber() const {
  return impl_->localActor;
}

bool Client::IsMasterClient() const {
  return impl_->room && impl_->localActor != 0 && impl_->room->masterClientActor == impl_->localActor &&
         impl_->state != ClientState::Reconnecting;
}

const Player* Client::MasterClient() const {
  return impl_->room ? FindPlayer(impl_->room->masterClientActor) : nullptr;
}

// Null for an unknown actor or without a room. The pointer lasts until that member leaves or the
// room is replaced.
const Player* Client::FindPlayer(int32_t actor) const {
  if (!impl_->room) return nullptr;
  auto it = impl_->room->players.find(actor);
  return it == impl_->room->players.end() ? nullptr : &it->second;
}

const std::map<std::string, RoomInfo>& Client::RoomList() const {
  return impl_->roomList;
}
const std::map<int32_t, NetworkObject>& Client::NetworkObjects() const {
  return impl_->objects;
}
bool Client::IsMine(int32_t viewId) const {
  return impl_->IsMine(viewId);
}

// Online, inLobby changes when the server's LobbyJoined arrives; offline it is set here and the
// event follows through the queue.
bool Client::JoinLobby() {
  Impl& d = *impl_;
  if (d.state != ClientState::ConnectedToMaster || d.inLobby) return false;
  if (d.offline) {
    d.inLobby = true;
    d.Later([&d] { d.Raise([](ClientListener& l) { l.OnJoinedLobby(); }); });
    return true;
  }
  return d.Send(roomnet::JoinLobby{});
}

bool Client::LeaveLobby() {
  Impl& d = *impl_;
  if (!d.inLobby) return false;
  if (d.offline) {
    d.inLobby = false;
    d.Later([&d] { d.Raise([](ClientListener& l) { l.OnLeftLobby(); }); });
    return true;
  }
  return d.Send(roomnet::LeaveLobby{});
}

bool Client::CreateRoom(const std::string& name, const RoomOptions& options, const Table& playerProperties) {
  Impl& d = *impl_;
  // A negative maximum would turn into a huge number in the unsigned field.
  if (d.state != ClientState::ConnectedToMaster || options.maxPlayers < 0) return false;
  roomnet::CreateRoom m;
  m.name = name;
  m.maxPlayers = static_cast<uint32_t>(options.maxPlayers);
  m.isOpen = options.isOpen;
  m.isVisible = options.isVisible;
  m.publishUserId = options.publishUserId;
  m.password = options.password;
  m.lobbyKeys = options.lobbyKeys;
  m.properties = options.customProperties;
  m.playerProperties = playerProperties;
  // Checked before anything is stored or changed, so a request that is too large leaves the client
  // as it was.
  if (!Impl::Fits(m)) return false;
  if (d.offline) {
    d.EnterOfflineRoom(name, options, playerProperties);
    return true;
  }
  // Kept because the master may send us to a game server, where the same request is made again
  // with a ticket.
  d.lastCreate = m;
  if (!d.Send(m)) return false;
  // Changed only after the send succeeded, so a failed call leaves the client free to try again.
  d.state = ClientState::Joining;
  d.joiningOp = Operation::CreateRoom;
  if (d.settings.debugLog)
    d.Note("creating room " + (name.empty() ? std::string("(named by the server)") : name));
  return true;
}

bool Client::JoinRoom(const std::string& name, const std::string& password, const Table& playerProperties) {
  Impl& d = *impl_;
  if (d.state != ClientState::ConnectedToMaster) return false;
  roomnet::JoinRoom m;
  m.name = name;
  m.password = password;
  m.playerProperties = playerProperties;
  if (!Impl::Fits(m)) return false;
  if (d.offline) {
    // No rooms exist offline, so the join fails by event just as a server's refusal would, and the
    // call itself still returns true.
    d.Later([&d, name] {
      d.Raise([&](ClientListener& l) {
        l.OnJoinRoomFailed(static_cast<uint16_t>(RoomError::RoomNotFound),
                           "no room named " + name + " offline");
      });
    });
    return true;
  }
  d.lastJoin = m;
  if (!d.Send(m)) return false;
  d.state = ClientState::Joining;
  d.joiningOp = Operation::JoinRoom;
  if (d.settings.debugLog) d.Note("joining room " + name);
  return true;
}

bool Client::JoinRandomRoom(const Table& expected, int32_t maxPlayers, const Table& playerProperties) {
  Impl& d = *impl_;
  if (d.state != ClientState::ConnectedToMaster || maxPlayers < 0) return false;
  roomnet::JoinRandomRoom m;
  m.expected = expected;
  m.maxPlayers = static_cast<uint32_t>(maxPlayers);
  m.playerProperties = playerProperties;
  if (!Impl::Fits(m)) return false;
  if (d.offline) {
    RoomOptions options;
    options.maxPlayers = maxPlayers;
    // An offline random join opens a room that has the expected properties, so it matches what was
    // asked for.
    options.customProperties = expected;
    d.EnterOfflineRoom("", options, playerProperties);
    return true;
  }
  d.lastRandom = m;
  if (!d.Send(m)) return false;
  d.state = ClientState::Joining;
  d.joiningOp = Operation::JoinRandomRoom;
  if (d.settings.debugLog) d.Note("joining a random room");
  return true;
}

bool Client::LeaveRoom() {
  Impl& d = *impl_;
  if (d.state == ClientState::Reconnecting) {
    // Leaving on purpose ends the reconnect: the slot is given up and the client goes back to the
    // master as after any leave.
    d.rejoin.reset();
    d.CloseServerConnection();
    d.ClearRoom();
    d.Later([&d] { d.Raise([](ClientListener& l) { l.OnLeftRoom(); }); });
    d.SwitchToMaster(d.masterHost, d.masterPort);
    return true;
  }
  if (!d.InRoomNow()) return false;
  if (d.offline) {
    d.ClearRoom();
    d.state = ClientState::ConnectedToMaster;
    d.Later([&d] { d.Raise([](ClientListener& l) { l.OnLeftRoom(); }); });
    d.Later([&d] { d.Raise([](ClientListener& l) { l.OnConnectedToMaster(); }); });
    return true;
  }
  // The room stays in place until the server's RoomLeft arrives; LeftRoom then clears it and
  // raises the event.
  if (!d.Send(roomnet::LeaveRoom{})) return false;
  d.state = ClientState::Leaving;
  // Data still waiting for its slot is of no use to a room that is being left.
  d.pendingStreams.clear();
  return true;
}

// Online the local copy changes when the room sends the change back, so all members see the same
// order. Offline it is merged here, with null deleting a key, and the event follows through the
// queue.
bool Client::SetRoomProperties(const Table& changes) {
  Impl& d = *impl_;
  roomnet::SetRoomProperties m;
  m.properties = changes;
  if (!d.InRoomNow() || !Impl::Fits(m)) return false;
  if (!d.offline) return d.SendWrite(m);
  Merge(d.room->properties, changes);
  d.Later([&d, changes] { d.Raise([&](ClientListener& l) { l.OnRoomPropertiesUpdate(changes); }); });
  return true;
}

bool Client::SetPlayerProperties(int32_t actor, const Table& changes) {
  Impl& d = *impl_;
  roomnet::SetPlayerProperties m;
  m.actor = actor;
  m.properties = changes;
  if (!d.InRoomNow() || !Impl::Fits(m)) return false;
  // Online an unknown actor is left for the server to judge; offline it makes the call fail.
  if (!d.offline) return d.SendWrite(m);
  auto it = d.room->players.find(actor);
  if (it == d.room->players.end()) return false;
  Merge(it->second.properties, changes);
  d.Later([&d, actor, changes] {
    const Player* p = d.room ? &d.room->players[actor] : nullptr;
    if (p) d.Raise([&](ClientListener& l) { l.OnPlayerPropertiesUpdate(*p, changes); });
  });
  return true;
}

bool Client::SetLocalPlayerProperties(const Table& changes) {
  return SetPlayerProperties(impl_->localActor, changes);
}

// Sets the mask to the one bit it means; SendSettings ignores the other fields offline, so their
// defaults do no harm there. The setters below work the same way.
bool Client::SetRoomOpen(bool open) {
  SetRoomSettings m;
  m.mask = SETTING_OPEN;
  m.isOpen = open;
  return impl_->SendSettings(m);
}

bool Client::SetRoomVisible(bool visible) {
  SetRoomSettings m;
  m.mask = SETTING_VISIBLE;
  m.isVisible = visible;
  return impl_->SendSettings(m);
}

bool Client::SetMaxPlayers(int32_t maxPlayers) {
  if (maxPlayers < 0) return false;
  SetRoomSettings m;
  m.mask = SETTING_MAX_PLAYERS;
  m.maxPlayers = static_cast<uint32_t>(maxPlayers);
  return impl_->SendSettings(m);
}

bool Client::SetRoomPassword(const std::string& password) {
  SetRoomSettings m;
  m.mask = SETTING_PASSWORD;
  m.password = password;
  return impl_->SendSettings(m);
}

bool Client::SetLobbyKeys(const std::vector<std::string>& keys) {
  SetRoomSettings m;
  m.mask = SETTING_LOBBY_KEYS;
  m.lobbyKeys = keys;
  return impl_->SendSettings(m);
}

// Only asks for the change: masterClientActor moves when MasterChanged arrives. Refused offline,
// where there is nobody else to hand the role to.
bool Client::SetMasterClient(int32_t actor) {
  Impl& d = *impl_;
  if (!d.InRoomNow() || d.offline) return false;
  roomnet::SetMasterClient m;
  m.actor = actor;
  return d.SendWrite(m);
}

bool Client::SendRpc(int32_t viewId, const std::string& method, RpcTarget target, const Array& args,
                     int32_t targetActor) {
  Impl& d = *impl_;
  if (!d.InRoomNow()) return false;
  Rpc m;
  m.viewId = viewId;
  m.method = method;
  m.target = static_cast<uint8_t>(target);
  // Zero for the other targets, so a leftover argument is not sent.
  m.targetActor = target == RpcTarget::Player ? targetActor : 0;
  m.args = args;
  if (!Impl::Fits(m)) return false;
  // Splits the call into a local and a remote part. All needs both; MasterClient needs just the
  // local part if this client is the master and just the remote part if not; Player depends on
  // whether the actor is this client.
  const bool toSelf = target == RpcTarget::All || (target == RpcTarget::MasterClient && IsMasterClient()) ||
                      (target == RpcTarget::Player && targetActor == d.localActor);
  if (toSelf) {
    RemoteCall call{d.localActor, viewId, method, args};
    d.Later([&d, call] {
      // Asked again at dispatch, because the room may have been left since the call was queued.
      if (d.InRoomNow()) d.Raise([&](ClientListener& l) { l.OnRemoteCall(call); });
    });
  }
  const bool toOthers = target == RpcTarget::All || target == RpcTarget::Others ||
                        (target == RpcTarget::MasterClient && !IsMasterClient()) ||
                        (target == RpcTarget::Player && targetActor != d.localActor);
  if (d.offline || !toOthers) return true;
  // Tells the room that the call already runs here through the queue.
  m.deliveredLocally = toSelf;
  return d.SendWrite(m);
}

// Makes an object without waiting for the room: it is stored at once and its id returned, with no
// OnInstantiate for this client. If the room refuses it later, On removes it again. Empty when not
// in a room, when a room object is asked for by someone other than the master client, when no id
// is free, or when it is too large or cannot be sent.
std::optional<int32_t> Client::Instantiate(const std::string& templateName, const Vec3& position,
                                           const Quat& rotation, const Array& data, bool roomObject) {
  Impl& d = *impl_;
  if (!d.InRoomNow() || (roomObject && !IsMasterClient())) return std::nullopt;
  const int32_t viewId = d.AllocateViewId();
  if (viewId == 0) return std::nullopt;
  roomnet::Instantiate m;
  m.viewId = viewId;
  m.templateName = templateName;
  m.position = position;
  m.rotation = rotation;
  m.roomObject = roomObject;
  m.data = data;
  if (!Impl::Fits(m)) return std::nullopt;
  // Sent before it is stored, so a failed send leaves no object that the others never hear of.
  if (!d.offline && !d.SendWrite(m)) return std::nullopt;
  NetworkObject o;
  o.viewId = viewId;
  o.ownerActor = roomObject ? 0 : d.localActor;
  o.templateName = templateName;
  o.position = position;
  o.rotation = rotation;
  o.data = data;
  d.objects[viewId] = std::move(o);
  return viewId;
}

// Takes effect here at once and raises no OnDestroy for this client. The object must be known and
// belong to this client, directly or as the master client's room object.
bool Client::Destroy(int32_t viewId) {
  Impl& d = *impl_;
  if (!d.InRoomNow() || !d.objects.count(viewId) || !d.IsMine(viewId)) return false;
  d.objects.erase(viewId);
  // Otherwise the next slot would still send an update for an object that is gone.
  d.pendingStreams.erase(viewId);
  if (d.offline) return true;
  roomnet::Destroy m;
  m.viewId = viewId;
  return d.SendWrite(m);
}

// Stores the data for the next send slot after a trial encoding against the stream limits. The
// sequence number is left out here, because SendStreams gives it on sending.
bool Client::SendStream(int32_t viewId, const Array& data) {
  Impl& d = *impl_;
  if (!d.InRoomNow() || !d.IsMine(viewId)) return false;
  Stream probe;
  probe.viewId = viewId;
  probe.data = data;
  if (data.size() > MAX_STREAM_ITEMS) return false;
  std::vector<uint8_t> bytes;
  if (!Encode(probe, bytes) || bytes.size() > MAX_STREAM_BYTES) return false;
  d.pendingStreams[viewId] = data;
  return true;
}

void Client::SetSendRate(int32_t perSecond) {
  impl_->settings.sendRate = std::max(1, perSecond);
}

// Only the master client may do this. The level and the cleared objects take effect at once, so
// objects made after this call belong to the new level; the load itself goes through the queue
// like one that came from the room.
bool Client::LoadLevel(const std::string& level) {
  Impl& d = *impl_;
  if (!d.InRoomNow() || !IsMasterClient()) return false;
  roomnet::LoadLevel m;
  m.level = level;
  if (!Impl::Fits(m)) return false;
  if (!d.offline && !d.SendWrite(m)) return false;
  d.room->level = level;
  d.objects.clear();
  d.Later([&d, level] { d.BeginLevelLoad(level); });
  return true;
}

// Held messages are not lost: they wait in order, and the next Service after resuming dispatches
// them, followed by the newest held stream of each view.
void Client::SetMessageQueueRunning(bool running) {
  Impl& d = *impl_;
  if (d.settings.debugLog && running != d.running)
    d.Note(running ? "room messages flow again" : "room messages held");
  d.running = running;
}
bool Client::IsMessageQueueRunning() const {
  return impl_->running;
}

void Client::Service() {
  impl_->Service();
}

// Sends waiting streams now by opening the slot early, for use just before the game stops calling
// Service for a while. Nothing is received or dispatched.
void Client::SendOutgoingCommands() {
  Impl& d = *impl_;
  d.now = SteadyMs();
  d.nextStreamSendMs = 0;
  d.SendStreams();
  if (d.transport.IsOpen()) d.transport.Flush();
}

int Client::SocketHandle() const {
  return impl_->transport.SocketHandle();
}

// 0 when no reconnect is under way, and also before its first attempt has started.
uint32_t Client::ReconnectAttempt() const {
  return impl_->rejoin ? impl_->rejoin->attempt : 0;
}

// The smoothed value from OnPacket, or -1 until a first pong has arrived.
int32_t Client::RoundTripMs() const {
  return impl_->rtt;
}
const ServerStatistics& Client::Statistics() const {
  return impl_->statistics;
}

// Joins two counts: messages are counted here, packets and bytes by the transport.
TrafficStats Client::Traffic() const {
  TrafficStats t = impl_->traffic;
  const TransportStats s = impl_->transport.Stats();
  t.packetsSent = s.packetsSent;
  t.packetsReceived = s.packetsReceived;
  t.bytesSent = s.bytesSent;
  t.bytesReceived = s.bytesReceived;
  return t;
}

// Stored too, so that a transport opened later starts with these faults; one already open gets
// them now.
void Client::SetFaults(const FaultConfig& faults) {
  impl_->settings.faults = faults;
  if (impl_->transport.IsOpen()) impl_->transport.SetFaults(faults);
}

}  // namespace roomnet
