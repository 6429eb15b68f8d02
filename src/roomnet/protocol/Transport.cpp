#include "roomnet/protocol/Transport.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>

#include "roomnet/protocol/SocketBatch.h"

namespace roomnet {
namespace detail {
// Bytes of the packets ENet holds for one peer; outlives the peer's state until ENet frees the last one.
struct PeerBacklog {
  size_t bytes = 0, packets = 0;
  bool orphaned = false;
};
}  // namespace detail

namespace {

// ENet's intercept hook has no user pointer; the transport that is polling on this thread is the one
// that owns the datagram.
thread_local Transport* t_polling = nullptr;

int InterceptDatagram(ENetHost* host, ENetEvent*) {
  return t_polling && t_polling->InterceptIncoming(host) ? 1 : 0;
}

// ENet frees a packet once every peer it went to has acknowledged it (or it was sent, unreliable).
void PacketFreed(ENetPacket* packet) {
  auto* b = static_cast<detail::PeerBacklog*>(packet->userData);
  if (!b) return;
  b->bytes -= packet->dataLength;
  if (--b->packets == 0 && b->orphaned) delete b;
}

// How often half-open connections are looked for.
constexpr uint64_t EXPIRY_SWEEP_MS = 100;
// How often doubled resend timeouts are looked for; a timeout is doubled once per resend, so one that
// went past the cap is brought back before it has run far.
constexpr uint64_t RESEND_SWEEP_MS = 50;

void EnsureEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

PeerId IdOf(const ENetPeer* peer) {
  return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data));
}

void SizeSocketBuffer(ENetSocket socket, int option, int forceOption, int bytes) {
  // Above the system's ceiling only the forcing variant works (it needs privileges); try it first.
  if (setsockopt(socket, SOL_SOCKET, forceOption, &bytes, sizeof bytes) != 0) {
    setsockopt(socket, SOL_SOCKET, option, &bytes, sizeof bytes);
  }
}

}  // namespace

Transport::PeerState::PeerState() : backlog(new detail::PeerBacklog) {}

Transport::PeerState::~PeerState() {
  if (backlog->packets == 0)
    delete backlog;
  else
    backlog->orphaned = true;
}

Transport::Transport() : batch_(std::make_unique<detail::SocketBatch>()), random_(1) {}

Transport::~Transport() {
  Close();
}

bool Transport::Open(const TransportOptions& options, std::string* error) {
  Close();
  EnsureEnet();
  options_ = options;
  random_.seed(options.faults.seed);
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = options.port;
  if (!options.bindHost.empty() && enet_address_set_host(&address, options.bindHost.c_str()) != 0) {
    if (error) *error = "cannot resolve bind address " + options.bindHost;
    return false;
  }
  const bool bind = options.listen || options.port != 0 || !options.bindHost.empty();
  errno = 0;
  host_ = enet_host_create(bind ? &address : nullptr,
                           std::min<size_t>(options.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID), 2, 0, 0);
  if (!host_) {
    // ENet keeps the failing socket call's errno (bind's, on a port clash): name the system's reason.
    const int reason = errno;
    if (error) {
      *error = "cannot open a UDP socket on " + (options.bindHost.empty() ? "0.0.0.0" : options.bindHost) +
               ":" + std::to_string(options.port);
      if (reason != 0) *error += ": " + std::generic_category().message(reason);
    }
    return false;
  }
  batch_->socket = host_->socket;
  SetCoalescing(coalesceMs_);
  // ENet counts every connection from an address that is not closed, half-open ones included.
  if (options.maxPeersPerAddress > 0) host_->duplicatePeers = options.maxPeersPerAddress;
  pendingSinceMs_.assign(host_->peerCount, 0);
  resendsSeen_.assign(host_->peerCount, 0);
  host_->maximumPacketSize = options.maxPacketBytes;
  if (options.maxWaitingBytes) host_->maximumWaitingData = options.maxWaitingBytes;
  host_->intercept = InterceptDatagram;
  if (options.socketBufferBytes > 0) {
    SizeSocketBuffer(host_->socket, SO_RCVBUF, SO_RCVBUFFORCE, options.socketBufferBytes);
    SizeSocketBuffer(host_->socket, SO_SNDBUF, SO_SNDBUFFORCE, options.socketBufferBytes);
  }
  return true;
}

void Transport::Close() {
  if (!host_) return;
  for (auto& [id, state] : peers_) {
    if (state.peer) enet_peer_reset(state.peer);
  }
  peers_.clear();
  for (size_t i = earlyNext_; i < early_.size(); ++i)
    if (early_[i].packet) enet_packet_destroy(early_[i].packet);
  early_.clear();
  earlyNext_ = 0;
  dirty_.clear();
  pacedPeers_.clear();
  due_.clear();
  delayedReliable_.clear();
  delayedUnreliable_.clear();
  enet_host_destroy(host_);
  host_ = nullptr;
  batch_->socket = -1;
  batch_->receiveCount = batch_->receiveNext = 0;
  batch_->held.clear();
}

void Transport::SetCoalescing(uint32_t intervalMs) {
  coalesceMs_ = intervalMs;
  // A little past the interval, so that data queued at the moment they were sent leaves first.
  batch_->holdAcksMs = options_.acknowledgementsWaitForData && intervalMs > 0 ? intervalMs + 2 : 0;
}

int Transport::SocketHandle() const {
  return host_ ? static_cast<int>(host_->socket) : -1;
}

uint16_t Transport::Port() const {
  if (!host_) return 0;
  ENetAddress address{};
  if (enet_socket_get_address(host_->socket, &address) != 0) return 0;
  return address.port;
}

PeerId Transport::Register(ENetPeer* peer) {
  PeerId id = nextId_++;
  peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
  PeerState& state = peers_[id];
  state.peer = peer;
  return id;
}

void Transport::Configure(ENetPeer* peer) {
  // Transforms must not be thinned out by ENet's congestion throttle: keep it at full rate. The
  // acceleration brings it back at once and a deceleration of 0 never lowers it.
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

PeerId Transport::Connect(const std::string& host, uint16_t port, std::string* error) {
  if (!host_) {
    if (error) *error = "transport not open";
    return 0;
  }
  ENetAddress address{};
  if (enet_address_set_host(&address, host.c_str()) != 0) {
    if (error) *error = "cannot resolve " + host;
    return 0;
  }
  address.port = port;
  ENetPeer* peer = enet_host_connect(host_, &address, 2, 0);
  if (!peer) {
    if (error) *error = "no free connection slot";
    return 0;
  }
  return Register(peer);
}

void Transport::Queue(PeerId id, Channel channel, std::span<const uint8_t> message) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  PeerState& state = it->second;
  const bool reliable = channel == Channel::Reliable;
  std::vector<uint8_t>& bundle = reliable ? state.reliable : state.unreliable;
  const size_t limit = reliable ? RELIABLE_BUNDLE_BYTES : UNRELIABLE_BUNDLE_BYTES;
  if (!bundle.empty() && bundle.size() + message.size() > limit) {
    (reliable ? state.readyReliable : state.readyUnreliable).push_back(std::move(bundle));
    bundle.clear();
  }
  bundle.insert(bundle.end(), message.begin(), message.end());
  if (!state.dirty) {
    state.dirty = true;
    if (coalesceMs_ == 0) {
      dirty_.push_back(id);
    } else {
      // Deadlines stay in queue order when the interval narrows: a newcomer waits no less than the
      // peer queued before it.
      const uint64_t deadline = nowMs_ + coalesceMs_;
      due_.emplace_back(due_.empty() ? deadline : std::max(deadline, due_.back().first), id);
    }
  }
}

uint64_t Transport::NowMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Transport::SendNow(PeerState& state, Channel channel, std::vector<uint8_t>& bytes) {
  if (!state.peer || bytes.empty()) return;
  const bool reliable = channel == Channel::Reliable;
  ENetPacket* packet =
      enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) {
    ++stats_.sendFailures;
    return;
  }
  packet->userData = state.backlog;
  packet->freeCallback = PacketFreed;
  state.backlog->bytes += packet->dataLength;
  ++state.backlog->packets;
  if (enet_peer_send(state.peer, reliable ? 0 : 1, packet) != 0) {
    enet_packet_destroy(packet);
    ++stats_.sendFailures;
    return;
  }
  ++stats_.packetsSent;
  stats_.bytesSent += bytes.size();
}

void Transport::SendReliable(PeerId id, PeerState& state, std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return;
  const size_t window = options_.maxHandedBytesPerPeer;
  // One packet always goes, however big, so that a peer's traffic never stops for good.
  if (window == 0 ||
      (state.paced.empty() && (state.backlog->bytes == 0 || state.backlog->bytes + bytes.size() <= window))) {
    SendNow(state, Channel::Reliable, bytes);
    return;
  }
  if (state.paced.empty()) pacedPeers_.push_back(id);
  state.pacedBytes += bytes.size();
  state.paced.push_back(std::move(bytes));
  bytes.clear();
}

size_t Transport::PumpPaced() {
  size_t sent = 0;
  const size_t window = options_.maxHandedBytesPerPeer;
  std::erase_if(pacedPeers_, [&](PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return true;
    PeerState& state = it->second;
    while (!state.paced.empty() &&
           (state.backlog->bytes == 0 || state.backlog->bytes + state.paced.front().size() <= window)) {
      state.pacedBytes -= state.paced.front().size();
      SendNow(state, Channel::Reliable, state.paced.front());
      state.paced.pop_front();
      ++sent;
    }
    return state.paced.empty();
  });
  return sent;
}

namespace {
// Empties a bundle that has been sent, keeping its buffer for the peer's next one unless a message
// bigger than a bundle made it grow.
void Reuse(std::vector<uint8_t>& bundle, size_t limit) {
  if (bundle.capacity() > 2 * limit)
    std::vector<uint8_t>().swap(bundle);
  else
    bundle.clear();
}
}  // namespace

void Transport::MovePending(PeerId id, PeerState& state, bool bypassDelay) {
  const FaultConfig& f = options_.faults;
  if (bypassDelay || (f.delayMs == 0 && f.jitterMs == 0)) {
    // ENet copies what it is handed, so each bundle is sent from where it was gathered: a busy server
    // allocates nothing per peer and flush. Full bundles queued earlier leave first.
    for (auto& bytes : state.readyReliable) SendReliable(id, state, bytes);
    SendReliable(id, state, state.reliable);
    Reuse(state.reliable, RELIABLE_BUNDLE_BYTES);
    for (auto& bytes : state.readyUnreliable) SendNow(state, Channel::Unreliable, bytes);
    SendNow(state, Channel::Unreliable, state.unreliable);
    Reuse(state.unreliable, UNRELIABLE_BUNDLE_BYTES);
    state.readyReliable.clear();
    state.readyUnreliable.clear();
    state.dirty = false;
    return;
  }
  if (!state.reliable.empty()) {
    state.readyReliable.push_back(std::move(state.reliable));
    state.reliable.clear();
  }
  if (!state.unreliable.empty()) {
    state.readyUnreliable.push_back(std::move(state.unreliable));
    state.unreliable.clear();
  }
  // Faults delay the bundles: they wait in the delay line.
  const uint64_t now = NowMs();
  for (auto& bytes : state.readyReliable) {
    delayedReliable_.push_back(Delayed{now + f.delayMs, id, Channel::Reliable, std::move(bytes)});
  }
  for (auto& bytes : state.readyUnreliable) {
    uint32_t jitter = f.jitterMs ? std::uniform_int_distribution<uint32_t>(0, f.jitterMs)(random_) : 0;
    delayedUnreliable_.push_back(
        Delayed{now + f.delayMs + jitter, id, Channel::Unreliable, std::move(bytes)});
  }
  state.readyReliable.clear();
  state.readyUnreliable.clear();
  state.dirty = false;
}

void Transport::ReleaseDelayed() {
  if (delayedReliable_.empty() && delayedUnreliable_.empty()) return;
  const uint64_t now = NowMs();
  // Reliable packets leave in the order they were queued, each once its delay is over.
  while (!delayedReliable_.empty() && delayedReliable_.front().releaseMs <= now) {
    Delayed& d = delayedReliable_.front();
    auto it = peers_.find(d.peer);
    if (it != peers_.end()) SendReliable(d.peer, it->second, d.bytes);
    delayedReliable_.pop_front();
  }
  auto due = std::stable_partition(delayedUnreliable_.begin(), delayedUnreliable_.end(),
                                   [now](const Delayed& d) { return d.releaseMs <= now; });
  std::stable_sort(delayedUnreliable_.begin(), due,
                   [](const Delayed& a, const Delayed& b) { return a.releaseMs < b.releaseMs; });
  for (auto it = delayedUnreliable_.begin(); it != due; ++it) {
    auto peer = peers_.find(it->peer);
    if (peer != peers_.end()) SendNow(peer->second, it->channel, it->bytes);
  }
  delayedUnreliable_.erase(delayedUnreliable_.begin(), due);
}

void Transport::Flush() {
  if (!host_) return;
  for (PeerId id : dirty_) {
    auto it = peers_.find(id);
    if (it != peers_.end()) MovePending(id, it->second, false);
  }
  dirty_.clear();
  for (const auto& [deadline, id] : due_) {
    auto it = peers_.find(id);
    if (it != peers_.end() && it->second.dirty) MovePending(id, it->second, false);
  }
  due_.clear();
  ReleaseDelayed();
  PumpPaced();
  detail::BatchScope scope(*batch_);
  enet_host_flush(host_);
  batch_->ReleaseHeld(NowMs());
}

size_t Transport::FlushDue(uint64_t nowMs) {
  nowMs_ = nowMs;
  if (!host_) return 0;
  size_t sent = 0;
  while (!due_.empty() && due_.front().first <= nowMs) {
    const PeerId id = due_.front().second;
    due_.pop_front();
    auto it = peers_.find(id);
    if (it == peers_.end() || !it->second.dirty) continue;
    MovePending(id, it->second, false);
    ++sent;
  }
  const bool delayed = !delayedReliable_.empty() || !delayedUnreliable_.empty();
  ReleaseDelayed();
  const size_t paced = PumpPaced();
  if (sent > 0 || delayed || paced > 0 || !batch_->held.empty()) {
    detail::BatchScope scope(*batch_);
    if (sent > 0 || delayed || paced > 0) enet_host_flush(host_);
    // Acknowledgements whose peer had nothing due in time go on their own.
    batch_->ReleaseHeld(NowMs());
  }
  return sent;
}

void Transport::Disconnect(PeerId id, uint32_t cause) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  // What was queued before the goodbye still goes out first, held packets included.
  MovePending(id, it->second, true);
  for (auto& bytes : it->second.paced) SendNow(it->second, Channel::Reliable, bytes);
  it->second.paced.clear();
  it->second.pacedBytes = 0;
  for (auto& d : delayedReliable_) {
    if (d.peer == id) SendNow(it->second, d.channel, d.bytes);
  }
  std::erase_if(delayedReliable_, [id](const Delayed& d) { return d.peer == id; });
  std::erase_if(delayedUnreliable_, [id](const Delayed& d) { return d.peer == id; });
  if (it->second.peer) {
    it->second.peer->data = nullptr;
    if (it->second.connected) {
      enet_peer_disconnect_later(it->second.peer, cause);
    } else {
      enet_peer_reset(it->second.peer);
    }
  }
  peers_.erase(it);
}

void Transport::DisconnectNow(PeerId id, uint32_t cause) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  std::erase_if(delayedReliable_, [id](const Delayed& d) { return d.peer == id; });
  std::erase_if(delayedUnreliable_, [id](const Delayed& d) { return d.peer == id; });
  if (it->second.peer) {
    it->second.peer->data = nullptr;
    detail::BatchScope scope(*batch_);
    enet_peer_disconnect_now(it->second.peer, cause);
  }
  peers_.erase(it);
}

bool Transport::TooManyPending(uint32_t address) const {
  size_t pending = 0;
  for (ENetPeer* p = host_->peers; p < host_->peers + host_->peerCount; ++p) {
    if (p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && p->address.host == address &&
        ++pending >= options_.maxPendingPerAddress)
      return true;
  }
  return false;
}

namespace {

// Whether a datagram for a connection that is still being made answers its own request: the server's
// acceptance carrying the request's number. Anything else for it is left over from an earlier
// connection in the same slot (another request's late acceptance, a resend, an acknowledgement or a
// goodbye of the connection before), and ENet would take it for this one's: a foreign acceptance ends
// the request as refused, an old acknowledgement can take the request itself off the resend list.
bool AnswersRequest(const uint8_t* d, size_t length, size_t offset, const ENetPeer& peer) {
  while (offset + sizeof(ENetProtocolCommandHeader) <= length) {
    const uint8_t number = d[offset] & ENET_PROTOCOL_COMMAND_MASK;
    if (number == ENET_PROTOCOL_COMMAND_VERIFY_CONNECT) {
      if (offset + sizeof(ENetProtocolVerifyConnect) > length) return false;
      ENetProtocolVerifyConnect verify;
      std::memcpy(&verify, d + offset, sizeof verify);
      return verify.connectID == peer.connectID;  // ENet sends the number as it holds it
    }
    // Commands that carry data belong to an open connection; the rest have a fixed size.
    const size_t size = number == ENET_PROTOCOL_COMMAND_ACKNOWLEDGE || number == ENET_PROTOCOL_COMMAND_PING
                            ? enet_protocol_command_size(number)
                            : 0;
    if (size == 0) return false;
    offset += size;
  }
  return false;
}

}  // namespace

bool Transport::InterceptIncoming(ENetHost* host) {
  if (!options_.listen && host->receivedDataLength >= 2) {
    const uint8_t* d = host->receivedData;
    const uint16_t header = static_cast<uint16_t>(d[0] << 8 | d[1]);
    const uint16_t peerId = header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    const size_t headerBytes = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    // Compressed datagrams cannot be read here; this transport never compresses.
    if (peerId < host->peerCount && host->peers[peerId].state == ENET_PEER_STATE_CONNECTING &&
        !(header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) &&
        !AnswersRequest(d, host->receivedDataLength, headerBytes, host->peers[peerId])) {
      ++stats_.staleDatagrams;
      return true;
    }
  }
  if (options_.listen && host->receivedDataLength >= 2) {
    const uint8_t* d = host->receivedData;
    const uint16_t header = static_cast<uint16_t>(d[0] << 8 | d[1]);
    const uint16_t peerId = header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    const size_t headerBytes = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    if (peerId < host->peerCount) {
      // A connection whose handshake ENet finished earlier in this cycle only becomes connected when its
      // event is dispatched, and ENet refuses data for it until then: dispatch now, keeping the events.
      const ENetPeerState state = host->peers[peerId].state;
      if (state == ENET_PEER_STATE_CONNECTION_PENDING || state == ENET_PEER_STATE_CONNECTION_SUCCEEDED) {
        ENetEvent e;
        while (enet_host_check_events(host, &e) > 0) early_.push_back(e);
      }
    }
    // A datagram addressed to no peer can only be a connection request: its header's peer id is ENet's
    // "none" and its first command is CONNECT.
    if (options_.maxPendingPerAddress > 0 && peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID &&
        host->receivedDataLength > headerBytes &&
        (d[headerBytes] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT &&
        TooManyPending(host->receivedAddress.host)) {
      ++stats_.connectsRefused;
      return true;
    }
  }
  return DropIncomingDatagram();
}

void Transport::ExpireHalfOpen() {
  if (!options_.listen || options_.pendingTimeoutMs == 0) return;
  const uint64_t now = NowMs();
  if (now < nextExpiryMs_) return;
  nextExpiryMs_ = now + EXPIRY_SWEEP_MS;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* p = &host_->peers[i];
    if (p->state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
      pendingSinceMs_[i] = 0;
    } else if (pendingSinceMs_[i] == 0) {
      pendingSinceMs_[i] = now;
    } else if (now - pendingSinceMs_[i] >= options_.pendingTimeoutMs) {
      // Never acknowledged, so nothing above the transport knows it: it just goes.
      enet_peer_reset(p);
      pendingSinceMs_[i] = 0;
      ++stats_.handshakesExpired;
    }
  }
}

void Transport::CapResendTimeouts() {
  const uint32_t cap = options_.maxResendTimeoutMs;
  if (cap == 0) return;
  const uint64_t now = NowMs();
  if (now < nextResendSweepMs_) return;
  nextResendSweepMs_ = now + RESEND_SWEEP_MS;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* p = &host_->peers[i];
    // ENet counts every resend: a peer whose count did not move has no timeout that was doubled.
    if (p->packetsLost == resendsSeen_[i]) continue;
    resendsSeen_[i] = p->packetsLost;
    bool capped = false;
    enet_uint32 next = 0;
    for (ENetListIterator n = enet_list_begin(&p->sentReliableCommands);
         n != enet_list_end(&p->sentReliableCommands); n = enet_list_next(n)) {
      auto* c = reinterpret_cast<ENetOutgoingCommand*>(n);
      if (c->roundTripTimeout > cap) {
        c->roundTripTimeout = cap;
        capped = true;
      }
      const enet_uint32 due = c->sentTime + c->roundTripTimeout;
      if (n == enet_list_begin(&p->sentReliableCommands) || ENET_TIME_LESS(due, next)) next = due;
    }
    // ENet looks at a peer's resends only once its next timeout has come; that was set from the
    // doubled timeout.
    if (capped && ENET_TIME_LESS(next, p->nextTimeout)) p->nextTimeout = next;
  }
}

bool Transport::DropIncomingDatagram() {
  const double rate = options_.faults.dropRate;
  if (rate <= 0) return false;
  if (std::uniform_real_distribution<double>(0, 1)(random_) >= rate) return false;
  ++stats_.datagramsDropped;
  return true;
}

bool Transport::Translate(void* enetEvent, TransportEvent& event) {
  ENetEvent& e = *static_cast<ENetEvent*>(enetEvent);
  switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      PeerId id = IdOf(e.peer);
      if (id == 0) {
        if (!options_.listen) {
          enet_peer_reset(e.peer);
          return false;
        }
        id = Register(e.peer);
      } else if (!peers_.count(id)) {
        return false;
      }
      peers_[id].connected = true;
      Configure(e.peer);
      // The acknowledgement of the server's handshake leaves on its own: a listening transport takes
      // in a whole cycle at once and would refuse data that came with it.
      if (!options_.listen) enet_host_flush(host_);
      event = TransportEvent{TransportEvent::Type::Connected, id, 0, Channel::Reliable, {}};
      return true;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      PeerId id = IdOf(e.peer);
      e.peer->data = nullptr;
      auto it = peers_.find(id);
      if (id == 0 || it == peers_.end()) return false;
      peers_.erase(it);
      event = TransportEvent{TransportEvent::Type::Disconnected, id, e.data, Channel::Reliable, {}};
      return true;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      PeerId id = IdOf(e.peer);
      if (id == 0 || !peers_.count(id)) {
        enet_packet_destroy(e.packet);
        return false;
      }
      received_.assign(e.packet->data, e.packet->data + e.packet->dataLength);
      enet_packet_destroy(e.packet);
      ++stats_.packetsReceived;
      stats_.bytesReceived += received_.size();
      event = TransportEvent{TransportEvent::Type::Received, id, 0,
                             e.channelID == 1 ? Channel::Unreliable : Channel::Reliable, received_};
      return true;
    }
    case ENET_EVENT_TYPE_NONE:
      return false;
  }
  return false;
}

bool Transport::Poll(TransportEvent& event, uint32_t timeoutMs) {
  if (!host_) return false;
  if (PollReceived(event)) return true;
  t_polling = this;
  bool got = false;
  {
    detail::BatchScope scope(*batch_);
    if (!options_.listen) {
      ENetEvent e;
      while (!got) {
        ++stats_.cycles;
        PumpPaced();
        CapResendTimeouts();
        const int r = enet_host_service(host_, &e, timeoutMs);
        timeoutMs = 0;
        if (r <= 0) break;
        got = Translate(&e, event);
      }
    } else {
      const uint64_t deadline = timeoutMs > 0 ? NowMs() + timeoutMs : 0;
      for (;;) {
        ++stats_.cycles;
        // Acknowledgements taken in by the last cycle made room for held packets: this one sends them.
        PumpPaced();
        CapResendTimeouts();
        // Without an event to fill, ENet reads every datagram waiting (up to its limit per cycle) and
        // queues the events; with one it would stop at the first datagram that makes an event, and a
        // storm of connection requests would cost a send pass over every peer per request.
        if (enet_host_service(host_, nullptr, 0) < 0) break;
        ExpireHalfOpen();
        got = PollReceived(event);
        if (got) break;
        const uint64_t now = deadline ? NowMs() : 0;
        if (now >= deadline) break;
        // Acknowledgements due before the wait ends leave now (the wait sends what is queued).
        batch_->ReleaseHeld(deadline);
        // Wait for the socket; the next cycle takes in what arrived, or ends the wait with ENet's sends.
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(host_->socket, &condition, static_cast<enet_uint32>(deadline - now)) != 0) break;
      }
    }
  }
  t_polling = nullptr;
  return got;
}

bool Transport::PollReceived(TransportEvent& event) {
  if (!host_) return false;
  while (earlyNext_ < early_.size()) {
    ENetEvent e = early_[earlyNext_++];
    if (earlyNext_ == early_.size()) {
      early_.clear();
      earlyNext_ = 0;
    }
    if (Translate(&e, event)) return true;
  }
  ENetEvent e;
  while (enet_host_check_events(host_, &e) > 0) {
    if (Translate(&e, event)) return true;
  }
  return false;
}

size_t Transport::QueuedBytes(PeerId id) const {
  auto it = peers_.find(id);
  if (it == peers_.end()) return 0;
  const PeerState& s = it->second;
  size_t n = s.reliable.size() + s.unreliable.size() + s.backlog->bytes + s.pacedBytes;
  for (const auto& b : s.readyReliable) n += b.size();
  for (const auto& b : s.readyUnreliable) n += b.size();
  return n;
}

size_t Transport::PacedBytes(PeerId id) const {
  auto it = peers_.find(id);
  return it == peers_.end() ? 0 : it->second.pacedBytes;
}

bool Transport::IsConnected(PeerId id) const {
  auto it = peers_.find(id);
  return it != peers_.end() && it->second.connected;
}

std::string Transport::Address(PeerId id) const {
  auto it = peers_.find(id);
  if (it == peers_.end() || !it->second.peer) return "?";
  char ip[64] = "?";
  enet_address_get_host_ip(&it->second.peer->address, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(it->second.peer->address.port);
}

uint32_t Transport::RoundTripMs(PeerId id) const {
  auto it = peers_.find(id);
  return it == peers_.end() || !it->second.peer ? 0 : it->second.peer->roundTripTime;
}

std::string Describe(const TransportLink& l) {
  std::string text = "round trip " + std::to_string(l.roundTripMs) + "±" +
                     std::to_string(l.roundTripVarianceMs) + " ms, " +
                     (l.sinceAcknowledgedMs < 0
                          ? std::string("nothing acknowledged")
                          : "last acknowledgement " + std::to_string(l.sinceAcknowledgedMs) + " ms ago");
  if (l.unacknowledged > 0)
    text += ", " + std::to_string(l.unacknowledged) + " reliable packets unacknowledged (the oldest sent " +
            std::to_string(l.oldestUnacknowledgedMs) + " ms ago, again after " +
            std::to_string(l.resendTimeoutMs) + " ms)";
  return text + ", " + std::to_string(l.resends) + " resends lately";
}

TransportLink Transport::Link(PeerId id) const {
  TransportLink link;
  auto it = peers_.find(id);
  if (it == peers_.end() || !it->second.peer) return link;
  const ENetPeer& p = *it->second.peer;
  const enet_uint32 now = enet_time_get();
  link.roundTripMs = p.roundTripTime;
  link.roundTripVarianceMs = p.roundTripTimeVariance;
  if (p.lastReceiveTime != 0) link.sinceAcknowledgedMs = ENET_TIME_DIFFERENCE(now, p.lastReceiveTime);
  link.resends = p.packetsLost;
  for (const ENetListNode* n = p.sentReliableCommands.sentinel.next; n != &p.sentReliableCommands.sentinel;
       n = n->next) {
    const auto* c = reinterpret_cast<const ENetOutgoingCommand*>(n);
    if (link.unacknowledged++ == 0) {
      link.oldestUnacknowledgedMs = ENET_TIME_DIFFERENCE(now, c->sentTime);
      link.resendTimeoutMs = c->roundTripTimeout;
    }
  }
  return link;
}

void Transport::SetTimeout(PeerId id, uint32_t timeoutMs) {
  auto it = peers_.find(id);
  if (it == peers_.end() || !it->second.peer) return;
  enet_peer_timeout(it->second.peer, ENET_PEER_TIMEOUT_LIMIT, timeoutMs, timeoutMs);
}

TransportStats Transport::Stats() const {
  TransportStats s = stats_;
  s.sendCalls = batch_->sendCalls;
  s.datagramsSent = batch_->datagramsSent;
  s.datagramsReceived = batch_->datagramsReceived;
  s.ackOnlySent = batch_->ackOnlySent;
  s.ackOnlyReceived = batch_->ackOnlyReceived;
  s.acksCarried = batch_->acksCarried;
  s.sendMicros = batch_->sendNanos / 1000;
  s.sendDrops = batch_->datagramsDropped;
  s.datagramsSkipped = batch_->datagramsSkipped;
  return s;
}

void Transport::SetFaults(const FaultConfig& faults) {
  options_.faults = faults;
  random_.seed(faults.seed);
}

}  // namespace roomnet
