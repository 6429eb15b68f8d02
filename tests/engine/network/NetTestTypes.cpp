/*
 * Implements the recording side of the test components and the byte form of the custom point type.
 * Each call handler stores its arguments first and then notes its name and sender, so a test can
 * wait on the count and read the values afterwards.
 */
#include "NetTestTypes.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkService.h"
#include "engine/network/RpcRegistry.h"

namespace nettest {

std::vector<uint8_t> NtPoint::Encode(const NtPoint& p) {
  std::vector<uint8_t> out;
  for (int32_t v : {p.x, p.y}) {
    // Shifting as unsigned keeps negative numbers intact. The highest byte goes first: 258 becomes
    // 0, 0, 1, 2, and -1 becomes four bytes of 255.
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(u >> shift));
  }
  return out;
}

std::optional<NtPoint> NtPoint::Decode(std::span<const uint8_t> bytes) {
  // Two 32-bit numbers take exactly 8 bytes; any other length is refused, which also keeps the
  // reads below in range.
  if (bytes.size() != 8) return std::nullopt;
  auto read = [&](size_t at) {
    uint32_t u = 0;
    for (size_t i = 0; i < 4; ++i) u = (u << 8) | bytes[at + i];
    return static_cast<int32_t>(u);
  };
  return NtPoint{read(0), read(4)};
}

void NtReceiver::Note(const std::string& what) {
  const auto* call = engine::NetworkService::Get(world()).CurrentCall();
  // A handler called directly, outside a network call, has no current call and is noted with
  // sender -1.
  calls.push_back({what, call ? call->senderActor : -1});
}

int NtReceiver::Count(const std::string& what) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
}

void NtReceiver::RpcPing() {
  Note("Ping");
}

void NtReceiver::RpcValues(int32_t i, bool b, float f, const std::string& s, std::vector<int32_t> ints,
                           engine::Vec3 v, engine::NetArray mixed) {
  lastInt = i;
  lastBool = b;
  lastFloat = f;
  lastText = s;
  lastInts = std::move(ints);
  lastVector = v;
  lastMixed = std::move(mixed);
  Note("Values");
}

void NtReceiver::RpcByte(uint8_t b) {
  lastByte = b;
  Note("Byte");
}

void NtReceiver::RpcPoint(NtPoint p) {
  lastPoint = p;
  Note("Point");
}

void NtReceiver::RpcServerHit(int32_t damage) {
  lastInt = damage;
  Note("ServerHit");
}

void NtReceiver::RpcTen(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
                        int32_t h, int32_t i, int32_t j) {
  lastInts = {a, b, c, d, e, f, g, h, i, j};
  Note("Ten");
}

bool NtEvents::Has(const std::string& e) const {
  return std::find(events.begin(), events.end(), e) != events.end();
}

ARENA_REGISTER_COMPONENT(NtReceiver);
ARENA_REGISTER_COMPONENT(NtSecondReceiver);
ARENA_REGISTER_COMPONENT(NtEvents);
ARENA_REGISTER_RPC(NtReceiver, RpcPing);
ARENA_REGISTER_RPC(NtReceiver, RpcValues);
ARENA_REGISTER_RPC(NtReceiver, RpcByte);
ARENA_REGISTER_RPC(NtReceiver, RpcPoint);
ARENA_REGISTER_RPC(NtReceiver, RpcServerHit);
ARENA_REGISTER_RPC(NtReceiver, RpcTen);
// Shares its name with the handler of the first receiver, so one ping can reach both classes on an
// object.
ARENA_REGISTER_RPC(NtSecondReceiver, RpcPing);

}  // namespace nettest
