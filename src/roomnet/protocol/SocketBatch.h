#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Batched datagram I/O under ENet. The kernel's cost per datagram sent over loopback or a fast link is
// mostly the system call, so while a transport is inside ENet, the datagrams ENet sends on that
// transport's socket are collected and leave together with sendmmsg, and its reads are served from
// recvmmsg batches. This works by providing ENet's own socket functions (enet_socket_send,
// enet_socket_receive, enet_socket_wait), which ENet calls through the dynamic linker; outside a batch
// scope they behave exactly like ENet's. Internal to the transport.
namespace roomnet::detail {

// Whether an ENet datagram carries nothing but acknowledgements (ENet sends them on their own when
// nothing else is waiting for the peer).
bool OnlyAcknowledges(const uint8_t* datagram, size_t length);

struct SocketBatch {
  static constexpr size_t MAX_DATAGRAM = 4096;  // ENet's largest protocol datagram
  static constexpr size_t SEND_SLOTS = 128;
  static constexpr size_t RECEIVE_SLOTS = 64;

  SocketBatch();

  int socket = -1;
  // Queued sends.
  std::vector<uint8_t> sendBytes;
  std::vector<size_t> sendLengths;
  std::vector<sockaddr_in> sendAddresses;
  size_t sendCount = 0;
  // Datagrams read ahead, served one by one.
  std::vector<uint8_t> receiveBytes;
  std::vector<mmsghdr> receiveHeaders;
  std::vector<iovec> receiveVectors;
  std::vector<sockaddr_in> receiveAddresses;
  size_t receiveCount = 0, receiveNext = 0;

  // Acknowledgements held for a peer's next datagram: ENet sends them on their own right after it reads
  // what they acknowledge, while the data for the same peer follows at its next coalesced flush. Held
  // at most holdAcksMs (0: never held), they ride in that datagram when it comes in time and fits, and
  // go on their own at their deadline otherwise (ReleaseHeld).
  uint32_t holdAcksMs = 0;
  struct HeldAcks {
    sockaddr_in to{};
    uint16_t header = 0;  // the peer number and session the acknowledgements were sent under
    uint64_t deadlineMs = 0;
    std::vector<uint8_t> commands;
  };
  std::unordered_map<uint64_t, HeldAcks> held;  // by address and port
  // Queues the held acknowledgements due by nowMs (every one, with all) as datagrams of their own.
  void ReleaseHeld(uint64_t nowMs, bool all = false);
  uint64_t acksCarried = 0;  // datagrams of acknowledgements that rode in a data datagram instead

  uint64_t sendCalls = 0, datagramsSent = 0, datagramsDropped = 0, receiveCalls = 0;
  // Datagrams that carry nothing but acknowledgements, sent and read; and every datagram read.
  uint64_t ackOnlySent = 0, ackOnlyReceived = 0, datagramsReceived = 0;
  uint64_t datagramsSkipped = 0;  // read but unusable: empty or too big
  uint64_t sendNanos = 0;         // steady-clock time spent in the system calls that send

  bool HasUnread() const { return receiveNext < receiveCount; }
  void FlushSends();
};

// While alive, ENet's sends and reads on batch.socket from this thread go through batch; the queued
// sends leave when the scope ends (or before ENet waits on the socket).
class BatchScope {
 public:
  explicit BatchScope(SocketBatch& batch);
  ~BatchScope();
  BatchScope(const BatchScope&) = delete;
  BatchScope& operator=(const BatchScope&) = delete;

 private:
  SocketBatch* previous_;
};

}  // namespace roomnet::detail
