/*
 * Checks the wire codec at two levels: single Values turned into bytes and back, and whole
 * messages read one after another out of a packet. Good input goes through the round-trip helpers,
 * while refused input is mostly held in tables of named cases, so a failure prints which case
 * broke. The message tests lean on a cursor that DecodeNext moves through the packet, and on its
 * four results: Ok, Invalid, Broken and End. The last two tests go through DescribeMessages
 * instead, holding the message set against its written description and against clashing kinds.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "roomnet/protocol/Wire.h"

namespace roomnet {
namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions return without a value and so
// need a void function. After a failed encode the test carries on with whatever the buffer holds.
std::vector<uint8_t> EncodeOrFail(const Value& v) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(EncodeValue(v, out)) << v.ToString();
  return out;
}

Value RoundTrip(const Value& v) {
  std::vector<uint8_t> bytes = EncodeOrFail(v);
  Value back;
  EXPECT_TRUE(DecodeValue(bytes, back)) << v.ToString();
  return back;
}

// The sender must be a side that may send M, or DecodeNext answers Invalid. The offset check shows
// that the decoder consumed exactly the bytes Encode wrote. If another type comes out, a default M
// is returned, since std::get would throw and hide the field checks that follow in the caller.
template <class M>
M RoundTripMessage(const M& m, Sender from) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(Encode(m, bytes));
  size_t offset = 0;
  AnyMessage out;
  std::string why;
  EXPECT_EQ(DecodeNext(bytes, offset, from, out, &why), DecodeStatus::Ok) << why;
  EXPECT_EQ(offset, bytes.size());
  EXPECT_TRUE(std::holds_alternative<M>(out));
  return std::holds_alternative<M>(out) ? std::get<M>(out) : M{};
}

TEST(WireValueTest, EveryKindSurvivesTheRoundTripWithItsKind) {
  CustomBytes stats{0, std::vector<uint8_t>(55, 7)};
  const std::vector<Value> cases = {
      Value(),
      Value(true),
      Value(false),
      Value(uint8_t{1}),
      Value(uint8_t{255}),
      Value(int32_t{1}),
      Value(int32_t{-1}),
      Value(INT32_MAX),
      Value(INT32_MIN),
      Value(0.5f),
      Value(-3.25e7f),
      Value(""),
      Value("kill feed"),
      Value(std::vector<int32_t>{}),
      Value(std::vector<int32_t>{1, -2, INT32_MAX}),
      Value(Vec3{1.5f, -2, 1e-3f}),
      Value(Array{Value(uint8_t{1}), Value(int32_t{1}), Value("x"), Value(Array{})}),
      Value(Table{
          {"St", Value(uint8_t{1})}, {"T", Value(int32_t{2})}, {"nested", Value(Table{{"a", Value()}})}}),
      Value(stats),
  };
  for (const Value& v : cases) {
    Value back = RoundTrip(v);
    // The kind is compared on its own so that a value which changed type, say a byte that came
    // back as an int, is reported as such and not just as unequal.
    EXPECT_EQ(back.kind(), v.kind()) << v.ToString();
    EXPECT_EQ(back, v) << v.ToString() << " came back as " << back.ToString();
  }
}

// Byte and int are separate kinds even for the same number, so the encoding has to carry the kind
// and may not simply pick the shortest integer form. The getters return null for a kind the value
// does not hold, which makes the pointer checks a test of the kind.
TEST(WireValueTest, ByteAndIntWithTheSameNumberStayDistinct) {
  Value byteOne = RoundTrip(Value(uint8_t{1}));
  Value intOne = RoundTrip(Value(int32_t{1}));
  EXPECT_NE(byteOne, intOne);
  ASSERT_NE(byteOne.GetByte(), nullptr);
  ASSERT_NE(intOne.GetInt(), nullptr);
}

TEST(WireValueTest, ValuesBeyondTheirBoundsAreNotEncoded) {
  Value deep = Value(Array{});
  // Starts from one array and wraps it MAX_VALUE_DEPTH times, which gives one level too many: with
  // a limit of 4 this would be 5 nested arrays.
  for (size_t i = 0; i < MAX_VALUE_DEPTH; ++i) deep = Value(Array{deep});
  Table tooManyEntries;
  // The <= makes one entry more than the limit, and the numbered keys keep the entries from
  // overwriting each other.
  for (size_t i = 0; i <= MAX_TABLE_ENTRIES; ++i) tooManyEntries["k" + std::to_string(i)] = Value(int32_t(i));
  const std::vector<std::pair<const char*, Value>> cases = {
      {"long string", Value(std::string(MAX_STRING_BYTES + 1, 'x'))},
      {"long array", Value(Array(MAX_ARRAY_ITEMS + 1))},
      {"long int array", Value(std::vector<int32_t>(MAX_ARRAY_ITEMS + 1))},
      {"too deep", deep},
      {"too many entries", Value(tooManyEntries)},
      {"long key", Value(Table{{std::string(MAX_NAME_BYTES + 1, 'k'), Value()}})},
      {"nan", Value(std::numeric_limits<float>::quiet_NaN())},
      {"infinite vector", Value(Vec3{0, std::numeric_limits<float>::infinity(), 0})},
      {"reserved custom code", Value(CustomBytes{100, {1}})},
      {"negative custom code", Value(CustomBytes{-1, {1}})},
      {"big custom payload", Value(CustomBytes{0, std::vector<uint8_t>(MAX_CUSTOM_BYTES + 1)})},
  };
  for (const auto& [name, v] : cases) {
    // The marker byte stands for output already in the buffer. A refused value must leave it alone
    // and add nothing, even when the fault sits deep inside and is found after encoding has begun.
    std::vector<uint8_t> out{0xAA};
    EXPECT_FALSE(EncodeValue(v, out)) << name;
    EXPECT_EQ(out, std::vector<uint8_t>{0xAA}) << name << ": output must be left unchanged";
  }
  // Exactly at the bounds is fine.
  Value atDepth = Value(int32_t{1});
  // Counting starts at 1 because the int itself takes a level: with a limit of 4, three arrays
  // around one int make exactly 4.
  for (size_t i = 1; i < MAX_VALUE_DEPTH; ++i) atDepth = Value(Array{atDepth});
  EXPECT_EQ(RoundTrip(atDepth), atDepth);
  EXPECT_EQ(RoundTrip(Value(std::string(MAX_STRING_BYTES, 'x'))).GetString()->size(), MAX_STRING_BYTES);
}

// DecodeValue takes a buffer holding exactly one value, so both leftover bytes and an empty buffer
// are errors. The other cases cover types that Value has no kind for, numbers out of range,
// extension payloads of the wrong size, bad table keys, and lengths that claim far more than the
// bytes present.
TEST(WireValueTest, ForeignOrBrokenEncodingsAreRefused) {
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"float64", {0xcb, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}},
      {"binary", {0xc4, 0x01, 0x00}},
      {"uint64 beyond int32", {0xcf, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"int64 below int32", {0xd3, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"byte with two bytes", {0xd5, 100, 1, 2}},
      {"vector of 8 bytes", {0xd7, 101, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"int array of 3 bytes", {0xc7, 3, 102, 1, 2, 3}},
      {"reserved extension", {0xd4, 103, 1}},
      {"table with integer key", {0x81, 0x01, 0xc0}},
      {"table with duplicate key", {0x82, 0xa1, 'a', 0xc0, 0xa1, 'a', 0xc0}},
      {"float32 nan", {0xca, 0x7f, 0xc0, 0, 0}},
      {"truncated string", {0xa5, 'a', 'b'}},
      {"trailing bytes", {0xc0, 0xc0}},
      {"array claiming more than the limit", {0xdd, 0x7f, 0xff, 0xff, 0xff}},
      {"string claiming four gigabytes", {0xdb, 0xff, 0xff, 0xff, 0xff, 'a'}},
      {"empty", {}},
  };
  for (const auto& [name, bytes] : cases) {
    Value v;
    EXPECT_FALSE(DecodeValue(bytes, v)) << name;
  }
}

TEST(WireMessageTest, MessagesRoundTripFieldByField) {
  CreateRoom create;
  create.name = "Room 1";
  create.maxPlayers = 10;
  create.isOpen = false;
  create.isVisible = true;
  create.publishUserId = true;
  create.password = "secret";
  create.lobbyKeys = {"R", "S", "MM"};
  // Mixes a string and a byte on purpose: the table comparison further down also fails if a
  // property comes back with another kind.
  create.properties = {{"R", Value("Title")}, {"St", Value(uint8_t{0})}};
  create.playerProperties = {{"St", Value(uint8_t{0})}};
  CreateRoom back = RoundTripMessage(create, Sender::Client);
  EXPECT_EQ(back.name, create.name);
  EXPECT_EQ(back.maxPlayers, 10u);
  EXPECT_FALSE(back.isOpen);
  EXPECT_TRUE(back.publishUserId);
  EXPECT_EQ(back.password, "secret");
  EXPECT_EQ(back.lobbyKeys, create.lobbyKeys);
  EXPECT_EQ(back.properties, create.properties);
  EXPECT_EQ(back.playerProperties, create.playerProperties);

  RoomList list;
  list.full = true;
  RoomInfoRecord a;
  a.name = "a";
  a.playerCount = 3;
  a.maxPlayers = 8;
  a.hasPassword = true;
  a.properties = {{"G", Value("Dm")}};
  RoomInfoRecord b;
  b.name = "b";
  b.removed = true;
  list.rooms = {a, b};
  // RoomList is decoded as coming from the server, whereas CreateRoom and Instantiate are decoded
  // as coming from a client.
  RoomList listBack = RoundTripMessage(list, Sender::Server);
  // Fatal, because the lines below index into the list and would read past its end if a room were
  // lost.
  ASSERT_EQ(listBack.rooms.size(), 2u);
  EXPECT_TRUE(listBack.full);
  EXPECT_EQ(listBack.rooms[0].name, "a");
  EXPECT_EQ(listBack.rooms[0].playerCount, 3u);
  EXPECT_TRUE(listBack.rooms[0].hasPassword);
  EXPECT_EQ(listBack.rooms[0].properties, a.properties);
  EXPECT_TRUE(listBack.rooms[1].removed);

  Instantiate inst;
  inst.viewId = 1001;
  inst.templateName = "Character";
  inst.position = {1, 2, 3};
  inst.rotation = {0, 0.7071f, 0, 0.7071f};
  inst.roomObject = true;
  inst.data = {Value(int32_t{5})};
  Instantiate instBack = RoundTripMessage(inst, Sender::Client);
  EXPECT_EQ(instBack.viewId, 1001);
  EXPECT_EQ(instBack.position, inst.position);
  // Compared exactly, without a tolerance: floats have to cross the wire unchanged.
  EXPECT_EQ(instBack.rotation, inst.rotation);
  EXPECT_TRUE(instBack.roomObject);
  EXPECT_EQ(instBack.data, inst.data);
}

// Encode appends, so messages lie back to back in one buffer with nothing added between them by
// the caller. The same offset is handed to each DecodeNext call, which moves it to the start of
// the next message; End comes once it has reached the end of the packet.
TEST(WireMessageTest, SeveralMessagesInOnePacketDecodeInOrder) {
  std::vector<uint8_t> packet;
  Ping ping;
  ping.clientTime = 42;
  SetMasterClient master;
  master.actor = 3;
  Stream stream;
  stream.viewId = 1001;
  stream.sequence = 9;
  stream.data = {Value(Vec3{1, 2, 3})};
  ASSERT_TRUE(Encode(ping, packet));
  ASSERT_TRUE(Encode(master, packet));
  ASSERT_TRUE(Encode(stream, packet));

  size_t offset = 0;
  AnyMessage m;
  // Must stop the test on failure, since std::get on the wrong alternative throws.
  ASSERT_EQ(DecodeNext(packet, offset, Sender::Client, m), DecodeStatus::Ok);
  EXPECT_EQ(std::get<Ping>(m).clientTime, 42u);
  ASSERT_EQ(DecodeNext(packet, offset, Sender::Client, m), DecodeStatus::Ok);
  EXPECT_EQ(std::get<SetMasterClient>(m).actor, 3);
  ASSERT_EQ(DecodeNext(packet, offset, Sender::Client, m), DecodeStatus::Ok);
  EXPECT_EQ(std::get<Stream>(m).sequence, 9u);
  EXPECT_EQ(DecodeNext(packet, offset, Sender::Client, m), DecodeStatus::End);
}

TEST(WireMessageTest, AMessageFromTheWrongSideIsSkippedAndTheNextOneStillDecodes) {
  std::vector<uint8_t> packet;
  MasterChanged forged;  // only servers announce a new master
  forged.actor = 2;
  Ping ping;
  ping.clientTime = 7;
  // Encode is not told who is sending, so it writes this message without complaint. The direction
  // is enforced only on decoding, through the Sender argument.
  ASSERT_TRUE(Encode(forged, packet));
  ASSERT_TRUE(Encode(ping, packet));
  size_t offset = 0;
  AnyMessage m;
  // Invalid concerns this one message: the offset still moves past it, which is what lets the Ping
  // behind it decode.
  EXPECT_EQ(DecodeNext(packet, offset, Sender::Client, m), DecodeStatus::Invalid);
  ASSERT_EQ(DecodeNext(packet, offset, Sender::Client, m), DecodeStatus::Ok);
  EXPECT_EQ(std::get<Ping>(m).clientTime, 7u);
  // Streams go both ways.
  std::vector<uint8_t> streamBytes;
  ASSERT_TRUE(Encode(Stream{}, streamBytes));
  offset = 0;
  EXPECT_EQ(DecodeNext(streamBytes, offset, Sender::Server, m), DecodeStatus::Ok);
}

// Each case is a complete element whose end the decoder can find, although its content is wrong.
// That is the line between Invalid, where reading goes on, and Broken, where the rest of the
// packet is given up.
TEST(WireMessageTest, FramedButInvalidMessagesAreSkipped) {
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"not an array", {0x03}},
      {"empty array", {0x90}},
      {"unknown kind", {0x91, 0x7f}},
      {"missing field", {0x91, 0x03}},                       // Ping without clientTime
      {"extra field", {0x93, 0x03, 0x01, 0x02}},             // Ping with two fields
      {"field of the wrong kind", {0x92, 0x03, 0xa1, 'x'}},  // Ping with a text
      {"negative where unsigned", {0x92, 0x03, 0xff}},       // Ping with -1
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<uint8_t> packet = cases[i].second;
    Ping ping;
    ping.clientTime = 5;
    ASSERT_TRUE(Encode(ping, packet));
    size_t offset = 0;
    AnyMessage m;
    EXPECT_EQ(DecodeNext(packet, offset, Sender::Client, m), DecodeStatus::Invalid) << cases[i].first;
    // Succeeds only if the skipped case moved the offset to exactly the first byte of the Ping;
    // one byte off either way and the Ping would be misread.
    EXPECT_EQ(DecodeNext(packet, offset, Sender::Client, m), DecodeStatus::Ok) << cases[i].first;
  }
}

TEST(WireMessageTest, FieldsBeyondTheirDeclaredBoundsAreRefusedBothWays) {
  JoinRoom join;
  join.name = std::string(MAX_NAME_BYTES + 1, 'n');
  std::vector<uint8_t> out;
  EXPECT_FALSE(Encode(join, out));
  EXPECT_TRUE(out.empty());

  CreateRoom create;
  create.maxPlayers = MAX_ROOM_MEMBERS + 1;
  EXPECT_FALSE(Encode(create, out));
  // Back to the largest allowed capacity, so that the lobby keys are the only reason left for the
  // next refusal.
  create.maxPlayers = MAX_ROOM_MEMBERS;
  create.lobbyKeys.assign(MAX_LOBBY_KEYS + 1, "k");
  EXPECT_FALSE(Encode(create, out));

  // A hand-made CreateRoom whose capacity exceeds the limit is refused by the decoder.
  CreateRoom ok;
  // Relies on the refused encodes above having left the buffer empty. Encode appends, so any
  // leftover byte would shift the fixed positions used below.
  ASSERT_TRUE(Encode(ok, out));
  // Field 2 (maxPlayers) is the byte after the kind and the empty name: [0x9b, 30, 0xa0, 0x00, ...].
  ASSERT_EQ(out[3], 0x00);
  // Keeps bytes 0 to 2, puts a three-byte number in place of byte 3 and copies the rest from byte
  // 4 on. The message grows by two bytes, but its header counts elements and not bytes, so it
  // still frames correctly and only the value is wrong.
  std::vector<uint8_t> patched(out.begin(), out.begin() + 3);
  patched.insert(patched.end(), {0xcd, 0x01, 0x00});  // 256
  patched.insert(patched.end(), out.begin() + 4, out.end());
  size_t offset = 0;
  AnyMessage m;
  std::string why;
  EXPECT_EQ(DecodeNext(patched, offset, Sender::Client, m, &why), DecodeStatus::Invalid);
  // The reason has to name the field, which also proves that the capacity caused the refusal and
  // not a slip in the patching.
  EXPECT_NE(why.find("maxPlayers"), std::string::npos) << why;
}

TEST(WireMessageTest, TruncatedBytesBreakThePacket) {
  std::vector<uint8_t> packet;
  Hello hello;
  hello.appId = "arena";
  hello.nickname = "Bob";
  ASSERT_TRUE(Encode(hello, packet));
  // Tries every proper prefix. It starts at 1 because an empty packet has no message to cut short,
  // and stops before the full size, which would decode.
  for (size_t cut = 1; cut < packet.size(); ++cut) {
    std::vector<uint8_t> truncated(packet.begin(), packet.begin() + cut);
    size_t offset = 0;
    AnyMessage m;
    EXPECT_EQ(DecodeNext(truncated, offset, Sender::Client, m), DecodeStatus::Broken) << "cut at " << cut;
    // Broken moves the offset to the end, so a caller looping over the packet finds nothing more
    // to read.
    EXPECT_EQ(offset, truncated.size());
  }
}

TEST(WireMessageTest, TheWireDocumentListsEveryMessageWithItsFields) {
  std::ifstream file(ARENA_SOURCE_DIR "/src/roomnet/protocol/WIRE.md");
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  const std::string doc = text.str();
  for (const MessageDescription& d : DescribeMessages()) {
    std::string fields;
    for (const std::string& f : d.fields) fields += (fields.empty() ? "" : ", ") + f;
    const char* sender = d.sender == Sender::Client   ? "client"
                         : d.sender == Sender::Server ? "server"
                                                      : "either";
    // The row is searched for as literal text, so spacing and field order must match exactly:
    // fields a and b have to appear as "a, b", and a message without fields shows "-". The order
    // of the rows does not matter.
    const std::string row = "| " + d.name + " | " + std::to_string(d.kind) + " | " + sender + " | " +
                            (d.channel == Channel::Reliable ? "reliable" : "unreliable") + " | " +
                            (fields.empty() ? "-" : fields) + " |";
    EXPECT_NE(doc.find(row), std::string::npos) << "WIRE.md lacks the row\n" << row;
  }
}

TEST(WireMessageTest, KindsAreUnique) {
  std::set<uint8_t> kinds;
  // insert reports false in second when the kind is already in the set, so the later of two
  // messages sharing a kind is the one named.
  for (const MessageDescription& d : DescribeMessages()) EXPECT_TRUE(kinds.insert(d.kind).second) << d.name;
}

}  // namespace
}  // namespace roomnet
