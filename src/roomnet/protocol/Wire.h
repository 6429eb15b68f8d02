#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "roomnet/protocol/Messages.h"

// Encoding and decoding of the messages of Messages.h. A packet is one or more messages back to back;
// the format is written down in WIRE.md beside this file.
namespace roomnet {

enum class DecodeStatus : uint8_t {
  Ok,       // one message decoded
  End,      // nothing left in the packet
  Invalid,  // a message was framed but broke its declaration; it was skipped and decoding may go on
  Broken,   // the bytes cannot be framed as a message; the rest of the packet is lost
};

namespace detail {
using VisitFn = void (*)(void*, FieldVisitor&);
bool EncodeVisited(uint8_t kind, size_t fieldCount, VisitFn visit, void* message, std::vector<uint8_t>& out);
}  // namespace detail

// Appends one message to out. Returns false, leaving out unchanged, when a field breaks its bounds.
template <class M>
bool Encode(const M& message, std::vector<uint8_t>& out) {
  return detail::EncodeVisited(
      M::KIND, CountFields(message), [](void* m, FieldVisitor& v) { static_cast<M*>(m)->Visit(v); },
      const_cast<M*>(&message), out);
}

// Decodes the message that starts at offset and moves offset past it. A message sent by the wrong side
// (from says who sent the packet) is Invalid. why, when given, receives a short reason.
DecodeStatus DecodeNext(std::span<const uint8_t> packet, size_t& offset, Sender from, AnyMessage& out,
                        std::string* why = nullptr);

const char* MessageName(const AnyMessage& message);

// Every message kind with its fields in wire order; a list shows its record's fields in brackets.
struct MessageDescription {
  uint8_t kind = 0;
  std::string name;
  Sender sender = Sender::Client;
  Channel channel = Channel::Reliable;
  std::vector<std::string> fields;
};
std::vector<MessageDescription> DescribeMessages();

// Single values, with the same bounds as inside messages.
bool EncodeValue(const Value& value, std::vector<uint8_t>& out);
bool DecodeValue(std::span<const uint8_t> bytes, Value& out);
// Encoded size of a property table, used to bound what a room or member may store; SIZE_MAX when the
// table breaks a bound.
size_t EncodedSize(const Table& table);

}  // namespace roomnet
