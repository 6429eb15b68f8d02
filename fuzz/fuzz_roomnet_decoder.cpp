// Fuzzes the room service's message decoder, which reads every packet a peer sends: decoding must
// never crash, and whatever it accepts must encode again and decode to the same bytes (so encoder and
// decoder agree on every bound).
//
// The first input byte picks a mode: raw bytes as a packet (from a client, or from a server), or a
// valid message of the protocol with the remaining input overwriting some of its bytes, which reaches
// deep into the decoder without a corpus.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "roomnet/protocol/CustomTypeRegistry.h"
#include "roomnet/protocol/Wire.h"

namespace {

using namespace roomnet;

// Picks the Encode overload for whichever message the variant holds. An empty variant gives false,
// so DecodePacket aborts if a decode reports Ok without filling the message.
bool EncodeAny(const AnyMessage& message, std::vector<uint8_t>& out) {
  return std::visit(
      [&](const auto& m) -> bool {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, std::monostate>) {
          return false;
        } else {
          return Encode(m, out);
        }
      },
      message);
}

// Encodes one message of several kinds as starting packets for mutation. A message that Encode
// refuses is left out, so an index into the result must be taken modulo its actual size.
std::vector<std::vector<uint8_t>> Samples() {
  std::vector<std::vector<uint8_t>> out;
  auto add = [&](const auto& m) {
    std::vector<uint8_t> bytes;
    if (Encode(m, bytes)) out.push_back(std::move(bytes));
  };
  Hello hello;
  hello.appId = "arena";
  hello.userId = "u";
  hello.nickname = "n";
  add(hello);
  CreateRoom create;
  create.name = "room";
  create.maxPlayers = 10;
  create.password = "pw";
  create.lobbyKeys = {"R", "S"};
  create.properties = {{"R", Value("t")},
                       {"St", Value(uint8_t{0})},
                       {"v", Value(Vec3{1, 2, 3})},
                       {"a", Value(std::vector<int32_t>{1, 2})},
                       {"m", Value(Array{Value(1.5f), Value()})}};
  add(create);
  Rpc rpc;
  rpc.viewId = 1001;
  rpc.method = "RpcUpdateScores";
  // The 55 bytes under id 0 have the one length that the registry's reader below accepts.
  rpc.args = {Value(int32_t{2}), Value(Array{Value(int32_t{1001}), Value("p"), Value(uint8_t{1})}),
              Value(CustomBytes{0, std::vector<uint8_t>(55, 1)}), Value(Table{{"k", Value(true)}})};
  add(rpc);
  Stream stream;
  stream.viewId = 1001;
  stream.sequence = 7;
  stream.data = {Value(Vec3{1, 2, 3}), Value(0.5f)};
  add(stream);
  Instantiate inst;
  inst.viewId = 2001;
  inst.templateName = "Character";
  inst.data = {Value(int32_t{1})};
  add(inst);
  RoomList list;
  list.full = true;
  list.rooms.resize(2);
  list.rooms[0].name = "a";
  list.rooms[0].properties = {{"G", Value("Dm")}};
  add(list);
  RegionList regions;
  regions.regions = {RegionRecord{"eu", "Europe", "127.0.0.1", 5056}};
  add(regions);
  SetRoomSettings settings;
  settings.mask = SETTING_ALL;
  settings.lobbyKeys = {"G"};
  add(settings);
  return out;
}

// Aborts in every build, where assert would vanish under NDEBUG, so the fuzzer sees a broken rule
// as a crash.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Walks the packet message by message and puts each accepted one through encode, decode and encode
// again. The two encodings are compared with each other, not with the packet's own bytes.
void DecodePacket(std::span<const uint8_t> packet, Sender from, const CustomTypeRegistry& registry) {
  size_t offset = 0;
  AnyMessage message;
  for (int guard = 0; guard < 4096; ++guard) {
    const size_t before = offset;
    DecodeStatus status = DecodeNext(packet, offset, from, message);
    if (status == DecodeStatus::End || status == DecodeStatus::Broken) break;
    // Holds for skipped messages too: without progress the loop would read the same bytes again.
    Check(offset > before && offset <= packet.size());
    if (status != DecodeStatus::Ok) continue;
    std::visit(
        [&](const auto& m) {
          using M = std::decay_t<decltype(m)>;
          // The result is dropped, since refusing arguments is a valid outcome; the call is there
          // to run the check on decoded input.
          if constexpr (std::is_same_v<M, Rpc>) registry.AcceptsAll(m.args);
        },
        message);
    std::vector<uint8_t> once, twice;
    Check(EncodeAny(message, once));
    size_t again = 0;
    AnyMessage back;
    // The decoder must consume its own encoding exactly, with no bytes left over.
    Check(DecodeNext(once, again, from, back) == DecodeStatus::Ok && again == once.size());
    Check(EncodeAny(back, twice));
    Check(once == twice);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and reused for later inputs, so neither table may depend on the input.
  static const std::vector<std::vector<uint8_t>> samples = Samples();
  static const CustomTypeRegistry registry = [] {
    CustomTypeRegistry r;
    r.Register<std::vector<uint8_t>>(
        0, [](const std::vector<uint8_t>& v) { return v; },
        [](std::span<const uint8_t> b) -> std::optional<std::vector<uint8_t>> {
          if (b.size() != 55) return std::nullopt;
          return std::vector<uint8_t>(b.begin(), b.end());
        });
    return r;
  }();
  if (size == 0) return 0;
  // A first byte of 5 gives mode 2, the mutated sample. Size 0 has already returned, so size - 1
  // below cannot wrap.
  const uint8_t mode = data[0] % 3;
  std::span<const uint8_t> rest(data + 1, size - 1);
  if (mode == 0) {
    DecodePacket(rest, Sender::Client, registry);
  } else if (mode == 1) {
    DecodePacket(rest, Sender::Server, registry);
  } else if (!rest.empty()) {
    // Takes a copy, so the shared samples stay intact for the next input.
    std::vector<uint8_t> packet = samples[rest[0] % samples.size()];
    // Reads pairs of position and new value: with rest {0, 5, 9, 7} and a packet longer than 5,
    // byte 5 becomes 9 and the unpaired 7 is ignored. A position is one byte, so only the first
    // 256 bytes can change.
    for (size_t i = 1; i + 1 < rest.size(); i += 2) packet[rest[i] % packet.size()] = rest[i + 1];
    DecodePacket(packet, Sender::Client, registry);
    Value value;
    // Reads the same bytes as a bare value, reaching the value decoder without a message around
    // it.
    DecodeValue(packet, value);
  }
  return 0;
}
