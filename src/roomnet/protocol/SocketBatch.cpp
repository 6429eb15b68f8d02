/*
 * Replaces ENet's socket send, receive and wait functions with ones that move many datagrams per
 * system call. A BatchScope makes one SocketBatch current on its thread; calls on that batch's
 * socket use its slots, while other sockets go straight to the kernel. Outgoing datagrams gather
 * in the send slots until these are full, ENet waits or the scope ends. With holdAcksMs set,
 * acknowledgements that would travel alone are held per destination, to ride in a later datagram
 * to that address or to be queued by ReleaseHeld. ReleaseHeld only queues, so a flush has to
 * follow it.
 */
#include "roomnet/protocol/SocketBatch.h"

#include <enet/enet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace roomnet::detail {
namespace {

// Null outside a scope. Being per thread, a scope on one thread does not redirect calls made on
// another.
thread_local SocketBatch* t_active = nullptr;

// Empty datagrams skipped in one read before it answers "nothing now"; a flood of them cannot hold
// the reader.
constexpr int MAX_SKIPPED_EMPTY = 256;

SocketBatch* ActiveFor(ENetSocket socket) {
  return t_active && t_active->socket == socket ? t_active : nullptr;
}

// ENet keeps the host in network byte order but the port in host order, so only the port is
// swapped.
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
  // The cast relies on ENet's Unix ENetBuffer having the layout of iovec: pointer first, then
  // length.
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
    // recvmsg overwrites the name length with the size of the address it stored, so each retry has
    // to set it again.
    header.msg_namelen = address ? sizeof sin : 0;
    received = recvmsg(socket, &header, MSG_NOSIGNAL);
  }
  if (received == -1) return errno == EWOULDBLOCK ? 0 : -1;
  // A datagram cut short is an error here, whereas the batched receive skips it and reads on.
  if (header.msg_flags & MSG_TRUNC) return -1;
  if (address) {
    address->host = static_cast<enet_uint32>(sin.sin_addr.s_addr);
    address->port = ENET_NET_TO_HOST_16(sin.sin_port);
  }
  return static_cast<int>(received);
}

// Call it only when nothing is unread: it resets both counters and reuses every slot. On false,
// errno from recvmmsg tells the caller whether the socket was merely empty.
bool Refill(SocketBatch& b) {
  b.receiveCount = b.receiveNext = 0;
  for (size_t i = 0; i < SocketBatch::RECEIVE_SLOTS; ++i) {
    b.receiveVectors[i] = iovec{&b.receiveBytes[i * SocketBatch::MAX_DATAGRAM], SocketBatch::MAX_DATAGRAM};
    mmsghdr& h = b.receiveHeaders[i];
    // The kernel writes lengths and flags back into these headers, so they are rebuilt before each
    // read.
    h = mmsghdr{};
    h.msg_hdr.msg_iov = &b.receiveVectors[i];
    h.msg_hdr.msg_iovlen = 1;
    h.msg_hdr.msg_name = &b.receiveAddresses[i];
    h.msg_hdr.msg_namelen = sizeof(sockaddr_in);
  }
  ++b.receiveCalls;
  // MSG_DONTWAIT takes what has already arrived instead of blocking until every slot is filled.
  const int n =
      recvmmsg(b.socket, b.receiveHeaders.data(), SocketBatch::RECEIVE_SLOTS, MSG_DONTWAIT, nullptr);
  if (n <= 0) return false;
  b.receiveCount = static_cast<size_t>(n);
  return true;
}

uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The address sits above the 16 port bits, so two destinations share a key only when both address
// and port match.
uint64_t AddressKey(const sockaddr_in& to) {
  return static_cast<uint64_t>(to.sin_addr.s_addr) << 16 | to.sin_port;
}

// ENet's header: the peer number and session in the low bits, flags above.
constexpr uint16_t HEADER_FLAGS = ENET_PROTOCOL_HEADER_FLAG_MASK;

// What a datagram carrying acknowledgements may grow to: ENet's own datagram size, which every peer
// takes and no path has to split.
constexpr size_t MERGED_LIMIT = ENET_HOST_DEFAULT_MTU;

// Room for one more datagram in the send slots.
uint8_t* NextSlot(SocketBatch& b) {
  // This does not claim the slot: until QueueSlot raises sendCount, another call returns the same
  // one.
  if (b.sendCount == SocketBatch::SEND_SLOTS) b.FlushSends();
  return &b.sendBytes[b.sendCount * SocketBatch::MAX_DATAGRAM];
}

// The datagram's bytes must already be in the slot at sendCount, since only its length and address
// are recorded here.
void QueueSlot(SocketBatch& b, size_t length, const sockaddr_in& to) {
  b.sendLengths[b.sendCount] = length;
  b.sendAddresses[b.sendCount] = to;
  ++b.sendCount;
}

// Queues held acknowledgements as a datagram of their own.
void QueueHeld(SocketBatch& b, const SocketBatch::HeldAcks& h) {
  uint8_t* slot = NextSlot(b);
  // Held headers carry no flags, so the header is just these two bytes, high byte first, with no
  // sent time after it.
  slot[0] = static_cast<uint8_t>(h.header >> 8);
  slot[1] = static_cast<uint8_t>(h.header & 0xff);
  std::memcpy(slot + 2, h.commands.data(), h.commands.size());
  ++b.ackOnlySent;
  QueueSlot(b, 2 + h.commands.size(), h.to);
}

}  // namespace

// Pass nowMs from the steady clock in milliseconds, as the deadlines are set from it. With all
// set, deadlines are ignored.
void SocketBatch::ReleaseHeld(uint64_t nowMs, bool all) {
  for (auto it = held.begin(); it != held.end();) {
    if (all || it->second.deadlineMs <= nowMs) {
      QueueHeld(*this, it->second);
      it = held.erase(it);
    } else {
      ++it;
    }
  }
}

// Steps through the commands at the fixed size of an acknowledgement, 8 bytes, and stops at the
// first other kind. With a 2-byte header, 18 bytes visit offsets 2 and 10 and end exactly at 18,
// so the answer is true; 17 bytes overshoot and give false. Compressed commands cannot be read
// here, so they count as something else.
bool OnlyAcknowledges(const uint8_t* d, size_t length) {
  if (length < 2) return false;
  const uint16_t header = static_cast<uint16_t>(d[0] << 8 | d[1]);
  if (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
  size_t offset = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  // A bare header acknowledges nothing.
  if (offset >= length) return false;
  for (; offset < length; offset += sizeof(ENetProtocolAcknowledge)) {
    if ((d[offset] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) return false;
  }
  return offset == length;
}

// All slots are allocated once at full size; slot i starts at byte i * MAX_DATAGRAM.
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
    // The kernel may take only the first few. If 6 of 10 go out, done becomes 6 and the next round
    // offers the other 4.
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
  // Cleared after a failure too, so dropped datagrams are not tried again by a later flush.
  sendCount = 0;
  sendNanos += SteadyNanos() - start;
}

// Remembering the previous batch lets scopes nest, provided they end in reverse order of their
// creation.
BatchScope::BatchScope(SocketBatch& batch) : previous_(t_active) {
  t_active = &batch;
}

BatchScope::~BatchScope() {
  // Sends what is queued before the outer batch becomes current again. Acknowledgements still in
  // held are not touched.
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
  // Too big for a slot, so it is sent at once and may leave ahead of datagrams already queued.
  if (total > SocketBatch::MAX_DATAGRAM)
    return roomnet::detail::DirectSend(socket, address, buffers, bufferCount);
  using roomnet::detail::HEADER_FLAGS;
  uint8_t* const slot = roomnet::detail::NextSlot(*b);
  uint8_t* end = slot;
  for (size_t i = 0; i < bufferCount; ++i) {
    std::memcpy(end, buffers[i].data, buffers[i].dataLength);
    end += buffers[i].dataLength;
  }
  const sockaddr_in to = roomnet::detail::ToSockaddr(*address);
  const bool ackOnly = roomnet::detail::OnlyAcknowledges(slot, total);
  // With holding switched off, or without a complete header to inspect, the datagram is queued
  // unchanged.
  if (b->holdAcksMs == 0 || total < 2) {
    if (ackOnly) ++b->ackOnlySent;
    roomnet::detail::QueueSlot(*b, total, to);
    return static_cast<int>(total);
  }
  const uint16_t header = static_cast<uint16_t>(slot[0] << 8 | slot[1]);
  const uint64_t key = roomnet::detail::AddressKey(to);
  auto it = b->held.find(key);
  // Held acknowledgements of another connection (the peer's slot or session changed) go as they were.
  if (it != b->held.end() && (it->second.header & ~HEADER_FLAGS) != (header & ~HEADER_FLAGS)) {
    roomnet::detail::QueueHeld(*b, it->second);
    b->held.erase(it);
    it = b->held.end();
  }
  // A flagged header may be followed by a sent time, while held commands are cut from offset 2 and
  // sent again behind a plain header. Such acknowledgements are therefore queued straight away.
  if (ackOnly && (header & HEADER_FLAGS) != 0) {
    roomnet::detail::QueueSlot(*b, total, to);
    ++b->ackOnlySent;
    return static_cast<int>(total);
  }
  if (ackOnly) {
    // ENet already counted these as sent; they leave with the peer's next datagram or on their own.
    const size_t commands = total - 2;
    if (it != b->held.end() && 2 + it->second.commands.size() + commands > roomnet::detail::MERGED_LIMIT) {
      roomnet::detail::QueueHeld(*b, it->second);
      b->held.erase(it);
      it = b->held.end();
    }
    if (it == b->held.end()) {
      it = b->held.emplace(key, SocketBatch::HeldAcks{}).first;
      it->second.to = to;
      it->second.header = header;
      // Only the first acknowledgement sets the deadline. With a hold of 5 ms, one held at 1000 is
      // due at 1005 even if another joins it at 1003.
      it->second.deadlineMs = roomnet::detail::SteadyMs() + b->holdAcksMs;
    }
    it->second.commands.insert(it->second.commands.end(), slot + 2, slot + total);
    return static_cast<int>(total);
  }
  size_t length = total;
  // Plain commands cannot be inserted into a compressed body. When they do not fit or cannot be
  // inserted, they stay held for a later datagram or their deadline.
  if (it != b->held.end() && !(header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) &&
      total + it->second.commands.size() <= roomnet::detail::MERGED_LIMIT) {
    // The acknowledgements go right after the header: the receiver reads commands in any order.
    const size_t headerBytes = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    const std::vector<uint8_t>& commands = it->second.commands;
    // The ranges can overlap, hence memmove. With a 4-byte header, 100 bytes in total and 16 held,
    // bytes 4 to 99 move to 20 to 115, the acknowledgements fill 4 to 19, and length becomes 116.
    std::memmove(slot + headerBytes + commands.size(), slot + headerBytes, total - headerBytes);
    std::memcpy(slot + headerBytes, commands.data(), commands.size());
    length += commands.size();
    ++b->acksCarried;
    // Must come after the copy and the length update, because commands refers into this entry.
    b->held.erase(it);
  }
  roomnet::detail::QueueSlot(*b, length, to);
  // Reports ENet's own byte count, not length: the carried acknowledgements were already reported
  // when they were held.
  return static_cast<int>(total);
}

int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
  SocketBatch* b = roomnet::detail::ActiveFor(socket);
  // The batched path copies into a single buffer, so any other buffer count reads directly from
  // the socket.
  if (!b || bufferCount != 1) return roomnet::detail::DirectReceive(socket, address, buffers, bufferCount);
  for (;;) {
    if (!b->HasUnread() && !roomnet::detail::Refill(*b)) {
      // An empty socket or an interrupted call reads as "nothing now"; other errors are passed on
      // as -1.
      return errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR ? 0 : -1;
    }
    // Advanced before the checks, so a skipped datagram is used up and the loop moves on.
    const size_t i = b->receiveNext++;
    const mmsghdr& h = b->receiveHeaders[i];
    // A datagram too big for ENet cannot be one of its own: skip it rather than fail the whole read.
    // An empty one is skipped too: ENet would read its length 0 as "nothing more to read" and stop.
    if ((h.msg_hdr.msg_flags & MSG_TRUNC) || h.msg_len > buffers[0].dataLength || h.msg_len == 0) {
      ++b->datagramsSkipped;
      continue;
    }
    std::memcpy(buffers[0].data, &b->receiveBytes[i * SocketBatch::MAX_DATAGRAM], h.msg_len);
    ++b->datagramsReceived;
    if (roomnet::detail::OnlyAcknowledges(static_cast<const uint8_t*>(buffers[0].data), h.msg_len))
      ++b->ackOnlyReceived;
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
    // Polling could sleep although data is waiting, because these datagrams have already left the
    // kernel's buffer.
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
    // An interruption is a normal result only if the caller asked for it; otherwise it is a
    // failure.
    if (errno == EINTR && (*condition & ENET_SOCKET_WAIT_INTERRUPT)) {
      *condition = ENET_SOCKET_WAIT_INTERRUPT;
      return 0;
    }
    return -1;
  }
  *condition = ENET_SOCKET_WAIT_NONE;
  // A timeout is a success with no condition set.
  if (count == 0) return 0;
  if (p.revents & POLLOUT) *condition |= ENET_SOCKET_WAIT_SEND;
  if (p.revents & POLLIN) *condition |= ENET_SOCKET_WAIT_RECEIVE;
  return 0;
}

}  // extern "C"
