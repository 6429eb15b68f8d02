#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Batched datagram I/O under ENet. The kernel's cost per datagram sent over loopback or a fast link is
// mostly the system call, so while a transport is inside ENet, the datagrams ENet sends on that
// transport's socket are collected and leave together with sendmmsg, and its reads are served from
// recvmmsg batches. This works by providing ENet's own socket functions (enet_socket_send,
// enet_socket_receive, enet_socket_wait), which ENet calls through the dynamic linker; outside a batch
// scope they behave exactly like ENet's. Internal to the transport.
namespace roomnet::detail {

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

  uint64_t sendCalls = 0, datagramsSent = 0, datagramsDropped = 0, receiveCalls = 0;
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
