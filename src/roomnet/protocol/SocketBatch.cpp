#include "roomnet/protocol/SocketBatch.h"

#include <enet/enet.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace roomnet::detail {
namespace {

thread_local SocketBatch* t_active = nullptr;

// Empty datagrams skipped in one read before it answers "nothing now"; a flood of them cannot hold
// the reader.
constexpr int MAX_SKIPPED_EMPTY = 256;

SocketBatch* ActiveFor(ENetSocket socket) {
  return t_active && t_active->socket == socket ? t_active : nullptr;
}

sockaddr_in ToSockaddr(const ENetAddress& address) {
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = ENET_HOST_TO_NET_16(address.port);
  sin.sin_addr.s_addr = address.host;
  return sin;
}

// ENet's own behaviour, for sockets outside a batch scope.
int DirectSend(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount) {
  msghdr header{};
  sockaddr_in sin{};
  if (address) {
    sin = ToSockaddr(*address);
    header.msg_name = &sin;
    header.msg_namelen = sizeof sin;
  }
  header.msg_iov = reinterpret_cast<iovec*>(const_cast<ENetBuffer*>(buffers));
  header.msg_iovlen = bufferCount;
  const ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL);
  if (sent == -1) return errno == EWOULDBLOCK ? 0 : -1;
  return static_cast<int>(sent);
}

int DirectReceive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  msghdr header{};
  sockaddr_in sin{};
  if (address) {
    header.msg_name = &sin;
    header.msg_namelen = sizeof sin;
  }
  header.msg_iov = reinterpret_cast<iovec*>(buffers);
  header.msg_iovlen = bufferCount;
  ssize_t received = 0;
  // ENet reads 0 as "nothing more to read": an empty datagram must not end its read early.
  for (int skipped = 0; received == 0 && skipped < MAX_SKIPPED_EMPTY; ++skipped) {
    header.msg_namelen = address ? sizeof sin : 0;
    received = recvmsg(socket, &header, MSG_NOSIGNAL);
  }
  if (received == -1) return errno == EWOULDBLOCK ? 0 : -1;
  if (header.msg_flags & MSG_TRUNC) return -1;
  if (address) {
    address->host = static_cast<enet_uint32>(sin.sin_addr.s_addr);
    address->port = ENET_NET_TO_HOST_16(sin.sin_port);
  }
  return static_cast<int>(received);
}

bool Refill(SocketBatch& b) {
  b.receiveCount = b.receiveNext = 0;
  for (size_t i = 0; i < SocketBatch::RECEIVE_SLOTS; ++i) {
    b.receiveVectors[i] = iovec{&b.receiveBytes[i * SocketBatch::MAX_DATAGRAM], SocketBatch::MAX_DATAGRAM};
    mmsghdr& h = b.receiveHeaders[i];
    h = mmsghdr{};
    h.msg_hdr.msg_iov = &b.receiveVectors[i];
    h.msg_hdr.msg_iovlen = 1;
    h.msg_hdr.msg_name = &b.receiveAddresses[i];
    h.msg_hdr.msg_namelen = sizeof(sockaddr_in);
  }
  ++b.receiveCalls;
  const int n =
      recvmmsg(b.socket, b.receiveHeaders.data(), SocketBatch::RECEIVE_SLOTS, MSG_DONTWAIT, nullptr);
  if (n <= 0) return false;
  b.receiveCount = static_cast<size_t>(n);
  return true;
}

}  // namespace

SocketBatch::SocketBatch()
    : sendBytes(SEND_SLOTS * MAX_DATAGRAM),
      sendLengths(SEND_SLOTS),
      sendAddresses(SEND_SLOTS),
      receiveBytes(RECEIVE_SLOTS * MAX_DATAGRAM),
      receiveHeaders(RECEIVE_SLOTS),
      receiveVectors(RECEIVE_SLOTS),
      receiveAddresses(RECEIVE_SLOTS) {}

namespace {
uint64_t SteadyNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}
}  // namespace

void SocketBatch::FlushSends() {
  if (sendCount == 0) return;
  const uint64_t start = SteadyNanos();
  size_t done = 0;
  while (done < sendCount) {
    mmsghdr headers[SEND_SLOTS];
    iovec vectors[SEND_SLOTS];
    const size_t n = sendCount - done;
    for (size_t i = 0; i < n; ++i) {
      vectors[i] = iovec{&sendBytes[(done + i) * MAX_DATAGRAM], sendLengths[done + i]};
      headers[i] = mmsghdr{};
      headers[i].msg_hdr.msg_iov = &vectors[i];
      headers[i].msg_hdr.msg_iovlen = 1;
      headers[i].msg_hdr.msg_name = &sendAddresses[done + i];
      headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    }
    ++sendCalls;
    const int sent = sendmmsg(socket, headers, static_cast<unsigned>(n), MSG_NOSIGNAL);
    if (sent <= 0) {
      if (sent < 0 && errno == EINTR) continue;
      // A full send buffer: like a datagram lost on the way; ENet resends what was reliable.
      datagramsDropped += n;
      break;
    }
    datagramsSent += static_cast<uint64_t>(sent);
    done += static_cast<size_t>(sent);
  }
  sendCount = 0;
  sendNanos += SteadyNanos() - start;
}

BatchScope::BatchScope(SocketBatch& batch) : previous_(t_active) {
  t_active = &batch;
}

BatchScope::~BatchScope() {
  if (t_active) t_active->FlushSends();
  t_active = previous_;
}

}  // namespace roomnet::detail

using roomnet::detail::SocketBatch;

extern "C" {

int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                     size_t bufferCount) {
  SocketBatch* b = roomnet::detail::ActiveFor(socket);
  if (!b || !address) return roomnet::detail::DirectSend(socket, address, buffers, bufferCount);
  size_t total = 0;
  for (size_t i = 0; i < bufferCount; ++i) total += buffers[i].dataLength;
  if (total > SocketBatch::MAX_DATAGRAM)
    return roomnet::detail::DirectSend(socket, address, buffers, bufferCount);
  if (b->sendCount == SocketBatch::SEND_SLOTS) b->FlushSends();
  uint8_t* slot = &b->sendBytes[b->sendCount * SocketBatch::MAX_DATAGRAM];
  for (size_t i = 0; i < bufferCount; ++i) {
    std::memcpy(slot, buffers[i].data, buffers[i].dataLength);
    slot += buffers[i].dataLength;
  }
  b->sendLengths[b->sendCount] = total;
  b->sendAddresses[b->sendCount] = roomnet::detail::ToSockaddr(*address);
  ++b->sendCount;
  return static_cast<int>(total);
}

int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  SocketBatch* b = roomnet::detail::ActiveFor(socket);
  if (!b || bufferCount != 1) return roomnet::detail::DirectReceive(socket, address, buffers, bufferCount);
  for (;;) {
    if (!b->HasUnread() && !roomnet::detail::Refill(*b)) {
      return errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    const size_t i = b->receiveNext++;
    const mmsghdr& h = b->receiveHeaders[i];
    // A datagram too big for ENet cannot be one of its own: skip it rather than fail the whole read.
    // An empty one is skipped too: ENet would read its length 0 as "nothing more to read" and stop.
    if ((h.msg_hdr.msg_flags & MSG_TRUNC) || h.msg_len > buffers[0].dataLength || h.msg_len == 0) {
      ++b->datagramsSkipped;
      continue;
    }
    std::memcpy(buffers[0].data, &b->receiveBytes[i * SocketBatch::MAX_DATAGRAM], h.msg_len);
    if (address) {
      address->host = static_cast<enet_uint32>(b->receiveAddresses[i].sin_addr.s_addr);
      address->port = ENET_NET_TO_HOST_16(b->receiveAddresses[i].sin_port);
    }
    return static_cast<int>(h.msg_len);
  }
}

int enet_socket_wait(ENetSocket socket, enet_uint32* condition, enet_uint32 timeout) {
  if (SocketBatch* b = roomnet::detail::ActiveFor(socket)) {
    // Nothing queued may wait while ENet sleeps, and what was read ahead is ready at once.
    b->FlushSends();
    if (b->HasUnread() && (*condition & ENET_SOCKET_WAIT_RECEIVE)) {
      *condition = ENET_SOCKET_WAIT_RECEIVE;
      return 0;
    }
  }
  pollfd p{};
  p.fd = socket;
  if (*condition & ENET_SOCKET_WAIT_SEND) p.events |= POLLOUT;
  if (*condition & ENET_SOCKET_WAIT_RECEIVE) p.events |= POLLIN;
  const int count = poll(&p, 1, static_cast<int>(timeout));
  if (count < 0) {
    if (errno == EINTR && (*condition & ENET_SOCKET_WAIT_INTERRUPT)) {
      *condition = ENET_SOCKET_WAIT_INTERRUPT;
      return 0;
    }
    return -1;
  }
  *condition = ENET_SOCKET_WAIT_NONE;
  if (count == 0) return 0;
  if (p.revents & POLLOUT) *condition |= ENET_SOCKET_WAIT_SEND;
  if (p.revents & POLLIN) *condition |= ENET_SOCKET_WAIT_RECEIVE;
  return 0;
}

}  // extern "C"
