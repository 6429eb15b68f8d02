#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "roomnet/protocol/FaultConfig.h"
#include "roomnet/protocol/Messages.h"

// ENet behind our own types: connections are numbered, messages queued for one peer are coalesced
// into few packets, and a fault-injection switch can drop, delay and reorder traffic.
struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace roomnet {

namespace detail {
struct SocketBatch;
struct PeerBacklog;
}  // namespace detail

using PeerId = uint32_t;  // 0 is no peer; numbers are never reused within one transport

struct TransportOptions {
  std::string bindHost;                             // empty: any address
  uint16_t port = 0;                                // 0: an ephemeral port
  bool listen = false;                              // accept incoming connections on the port
  size_t maxPeers = 8;                              // at most 4095
  size_t maxPacketBytes = MAX_SERVER_PACKET_BYTES;  // ENet refuses bigger packets both ways
  size_t maxWaitingBytes = 0;                       // per peer, 0: ENet's default
  int socketBufferBytes = 0;                        // 0: ENet's default
  // Listening: connections one IP address may hold at once, open or still in their handshake, and of
  // those how many may still be in ENet's handshake (never acknowledged). Requests beyond either are
  // ignored. 0: no limit.
  size_t maxPeersPerAddress = 0;
  size_t maxPendingPerAddress = 0;
  // Listening: a connection whose handshake the other side has not acknowledged within this time is
  // forgotten, without an event (0: ENet's own, up to 30 s).
  uint32_t pendingTimeoutMs = 0;
  // Reliable bytes handed to ENet for one peer and not yet acknowledged, at most; what is queued beyond
  // waits here in order and follows as the peer acknowledges. ENet walks every fragment it holds for a
  // peer on each send pass, so without this a peer that does not read (a late joiner's whole snapshot)
  // makes every cycle of every other peer slower. 0: everything is handed over at once.
  size_t maxHandedBytesPerPeer = 0;
  // ENet doubles a reliable packet's resend timeout on every resend without end. Under steady loss the
  // acknowledgements of one packet can go missing several times in a row, and then that packet waits
  // seconds (everything sent after it waits too, when the packet itself was lost) and ENet ends the
  // connection as dead while the peer is answering everything else. Resends wait at most this long,
  // so only a peer that acknowledges nothing at all for ENet's timeout is given up. 0: ENet's own.
  uint32_t maxResendTimeoutMs = 1000;
  // ENet acknowledges what it reads at once, in datagrams of their own, while what this side sends the
  // same peer waits for its coalescing deadline. With this, acknowledgements wait up to the coalescing
  // interval for the peer's next datagram and ride in it (a peer that is sent to at every interval
  // gets no datagrams of acknowledgements alone); the other side's round trip reads up to that much
  // longer. Off, or with no coalescing interval, they leave at once.
  bool acknowledgementsWaitForData = false;
  FaultConfig faults;
};

struct TransportEvent {
  enum class Type { Connected, Disconnected, Received } type = Type::Received;
  PeerId peer = 0;
  uint32_t data = 0;  // the disconnect cause number, 0 when the link just went silent
  Channel channel = Channel::Reliable;
  std::span<const uint8_t> bytes;  // valid until the next Poll
};

// What ENet knows of one connection, for telling a dead link from a slow one.
struct TransportLink {
  uint32_t roundTripMs = 0, roundTripVarianceMs = 0;
  // Since the peer last acknowledged anything (-1: never, on this connection).
  int64_t sinceAcknowledgedMs = -1;
  // Reliable packets sent and not acknowledged yet; the oldest was last sent this long ago and goes
  // again when its resend timeout (doubled on every resend) runs out.
  size_t unacknowledged = 0;
  uint32_t oldestUnacknowledgedMs = 0, resendTimeoutMs = 0;
  uint32_t resends = 0;  // reliable packets ENet sent again lately (it starts counting anew every 10 s)
};

// "round trip 40±10 ms, last acknowledgement 120 ms ago, ..." for log lines.
std::string Describe(const TransportLink& link);

struct TransportStats {
  uint64_t packetsSent = 0, packetsReceived = 0, bytesSent = 0, bytesReceived = 0;
  uint64_t datagramsDropped = 0;  // by fault injection
  uint64_t sendFailures = 0;      // ENet refused a packet
  uint64_t cycles = 0;            // network cycles (each visits every peer twice)
  uint64_t sendCalls = 0;         // system calls that sent datagrams (each carries a batch)
  uint64_t datagramsSent = 0;
  uint64_t datagramsReceived = 0;  // read in batches (a listening transport's reads)
  uint64_t ackOnlySent = 0;        // of the datagrams sent, those with nothing but acknowledgements
  uint64_t ackOnlyReceived = 0;    // of those read
  uint64_t acksCarried = 0;        // datagrams of acknowledgements that rode in a data datagram
  uint64_t sendMicros = 0;         // wall time in those system calls
  uint64_t sendDrops = 0;          // datagrams the kernel refused for a full send buffer
  uint64_t datagramsSkipped = 0;   // read but unusable (empty, too big)
  uint64_t connectsRefused = 0;    // connection requests beyond the per-address limits
  uint64_t handshakesExpired = 0;  // half-open connections forgotten (pendingTimeoutMs)
  uint64_t staleDatagrams = 0;     // for a connection being made, left over from an earlier one
};

class Transport {
 public:
  Transport();
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  bool Open(const TransportOptions& options, std::string* error);
  // Drops every connection at once, without notice to the peers.
  void Close();
  bool IsOpen() const { return host_ != nullptr; }
  uint16_t Port() const;
  // The socket's descriptor, for waiting on many transports at once (-1 while closed).
  int SocketHandle() const;

  // Starts a connection; its Connected or Disconnected event arrives from Poll.
  PeerId Connect(const std::string& host, uint16_t port, std::string* error);

  // Queues one encoded message. Everything queued for a peer leaves together, coalesced into as few
  // packets as the bundle limits allow, in queue order per channel: at the next Flush, or, with a
  // coalescing interval, once the peer's oldest queued message has waited that long (FlushDue).
  void Queue(PeerId peer, Channel channel, std::span<const uint8_t> message);
  // Hands every queued packet to ENet (or to the fault delay line) and sends every datagram due.
  void Flush();
  // How long a peer's first queued message may wait for company. Peers fall due at different times,
  // so the sending is spread out instead of coming in bursts. 0: only Flush sends. It may change at
  // any time; a change to or from 0 belongs right after a Flush.
  void SetCoalescing(uint32_t intervalMs);
  uint32_t Coalescing() const { return coalesceMs_; }
  // The owner's clock, in milliseconds; deadlines of newly queued messages count from it.
  void SetNow(uint64_t nowMs) { nowMs_ = nowMs; }
  // Sends the peers whose deadline has come; returns how many.
  size_t FlushDue(uint64_t nowMs);
  // When the next peer falls due (UINT64_MAX: none waiting).
  uint64_t NextDueMs() const { return due_.empty() ? UINT64_MAX : due_.front().first; }

  // Ends a connection after what is already queued for it; no event follows for it.
  void Disconnect(PeerId peer, uint32_t cause);
  // Ends it at once, telling the peer once without waiting for an answer; no event follows.
  void DisconnectNow(PeerId peer, uint32_t cause);

  // Returns the next event, waiting up to timeoutMs for one. Each call that finds nothing already
  // received does a full network cycle: ENet's own sends (acknowledgements, pings) over every peer and
  // a read of everything the socket holds (up to ENet's limit per cycle), so busy servers call it in
  // batches (see PollReceived).
  bool Poll(TransportEvent& event, uint32_t timeoutMs);
  // Returns an event ENet has already read from the socket, touching neither the socket nor the peers.
  bool PollReceived(TransportEvent& event);

  // Bytes queued for a peer and not yet taken off ENet's hands: still coalescing, or handed to ENet and
  // not yet acknowledged (reliable) or sent (unreliable). A peer that does not read keeps it growing.
  size_t QueuedBytes(PeerId peer) const;
  // Of those, the reliable bytes held back until the peer acknowledges what ENet already has
  // (maxHandedBytesPerPeer).
  size_t PacedBytes(PeerId peer) const;

  bool IsConnected(PeerId peer) const;
  std::string Address(PeerId peer) const;
  uint32_t RoundTripMs(PeerId peer) const;
  TransportLink Link(PeerId peer) const;
  // ENet's own silence limit for a peer; kept above the application's timeouts as a backstop.
  void SetTimeout(PeerId peer, uint32_t timeoutMs);

  void SetFaults(const FaultConfig& faults);
  const FaultConfig& Faults() const { return options_.faults; }
  TransportStats Stats() const;
  size_t PeerCount() const { return peers_.size(); }

  // Called by ENet for every received datagram while this transport polls: true swallows it.
  bool InterceptIncoming(_ENetHost* host);

 private:
  struct PeerState {
    PeerState();
    ~PeerState();
    PeerState(const PeerState&) = delete;
    PeerState& operator=(const PeerState&) = delete;
    detail::PeerBacklog* backlog;
    _ENetPeer* peer = nullptr;
    std::vector<uint8_t> reliable, unreliable;
    std::vector<std::vector<uint8_t>> readyReliable, readyUnreliable;
    std::deque<std::vector<uint8_t>> paced;  // reliable packets waiting for room in ENet's hands
    size_t pacedBytes = 0;
    bool dirty = false;
    bool connected = false;
  };
  struct Delayed {
    uint64_t releaseMs;
    PeerId peer;
    Channel channel;
    std::vector<uint8_t> bytes;
  };

  PeerId Register(_ENetPeer* peer);
  // Turns one ENet event into ours; false when it concerns a connection this transport has let go.
  bool Translate(void* enetEvent, TransportEvent& event);
  void Configure(_ENetPeer* peer);
  void SendNow(PeerState& state, Channel channel, std::vector<uint8_t>& bytes);
  // Sends a reliable packet, or holds it behind the peer's paced ones while ENet has enough of its.
  void SendReliable(PeerId id, PeerState& state, std::vector<uint8_t>& bytes);
  // Hands held packets to ENet as their peers' acknowledgements make room; returns how many.
  size_t PumpPaced();
  void MovePending(PeerId id, PeerState& state, bool bypassDelay);
  void ReleaseDelayed();
  uint64_t NowMs() const;
  bool DropIncomingDatagram();
  // Whether a connection request from this address exceeds maxPendingPerAddress.
  bool TooManyPending(uint32_t address) const;
  // Forgets half-open connections older than pendingTimeoutMs.
  void ExpireHalfOpen();
  // Holds resend timeouts ENet has doubled to maxResendTimeoutMs.
  void CapResendTimeouts();

  _ENetHost* host_ = nullptr;
  std::unique_ptr<detail::SocketBatch> batch_;
  TransportOptions options_;
  std::unordered_map<PeerId, PeerState> peers_;
  std::vector<PeerId> dirty_;
  std::vector<PeerId> pacedPeers_;               // peers with held reliable packets
  std::deque<std::pair<uint64_t, PeerId>> due_;  // deadlines in queue order (they only grow)
  uint32_t coalesceMs_ = 0;
  uint64_t nowMs_ = 0;
  std::deque<Delayed> delayedReliable_;
  std::vector<Delayed> delayedUnreliable_;
  PeerId nextId_ = 1;
  std::vector<uint8_t> received_;
  std::vector<_ENetEvent> early_;  // dispatched by ENet ahead of their turn (see InterceptIncoming)
  size_t earlyNext_ = 0;
  std::vector<uint64_t> pendingSinceMs_;  // by ENet peer slot: when its half-open handshake was seen
  uint64_t nextExpiryMs_ = 0;
  std::vector<uint32_t> resendsSeen_;  // by ENet peer slot: its resend count at the last look
  uint64_t nextResendSweepMs_ = 0;
  std::mt19937 random_;
  TransportStats stats_;
};

}  // namespace roomnet
