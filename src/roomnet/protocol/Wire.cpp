/*
 * Encodes messages and single values as MessagePack and decodes them again. A message is one
 * array: its kind number, then its fields in the order its Visit names them. That one Visit serves
 * three visitors: Encoder packs the fields, Decoder takes them from the parsed array, and
 * Describer collects their names. Changing the order in a Visit therefore changes the wire format.
 * Encoder and Decoder remember the first failure and ignore the calls after it, so a Visit need
 * not check each field; the caller looks at the result once at the end.
 */
#include "roomnet/protocol/Wire.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <msgpack.hpp>

namespace roomnet {
namespace {

// The protocol's own value kinds that msgpack has no type for travel as extension types above the
// codes left to the application.
constexpr int8_t EXT_BYTE = 100;
// The body is x, y and z as little-endian 32-bit floats, 12 bytes.
constexpr int8_t EXT_VEC3 = 101;
// The body is four little-endian bytes per integer, so the count is the body size divided by 4.
constexpr int8_t EXT_INT_ARRAY = 102;

// The output stream for msgpack's packer, which needs only this write method. It appends to a
// vector it doesn't own, so the vector must outlive it.
struct ByteSink {
  std::vector<uint8_t>* out;
  void write(const char* data, size_t size) {
    // Most writes are a byte or a few (a nil, a small integer, a header): a range insert costs many
    // times a push.
    if (size == 1) {
      out->push_back(static_cast<uint8_t>(*data));
      return;
    }
    out->insert(out->end(), reinterpret_cast<const uint8_t*>(data),
                reinterpret_cast<const uint8_t*>(data) + size);
  }
};
using Packer = msgpack::packer<ByteSink>;

// msgpack-cxx writes integral floats as integers; the protocol keeps floats floats, so float32 is
// written by hand: 0xca and the big-endian bits.
void PackFloat32(Packer& pk, float f) {
  // For example 1.0f has the bits 0x3f800000 and goes out as ca 3f 80 00 00.
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const char raw[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                       static_cast<char>(bits >> 8), static_cast<char>(bits)};
  pk.pack_str_body(raw, 5);  // writes the bytes as they are
}

// Extension bodies are little-endian, unlike msgpack's own numbers. Shifting gives the same bytes
// on every host: 1 becomes 01 00 00 00.
void PutU32(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
  p[2] = static_cast<char>((v >> 16) & 0xFF);
  p[3] = static_cast<char>((v >> 24) & 0xFF);
}

// The bytes are read as unsigned because a plain char of 0xFF may be -1, and its sign bits would
// spill over the others when combined.
uint32_t GetU32(const char* p) {
  auto b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void PutFloat(char* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(p, bits);
}

// Any bit pattern is accepted here, NaN included; ReadValue checks the result for being finite.
float GetFloat(const char* p) {
  uint32_t bits = GetU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Writes the length header and then the bytes. The size is cut to 32 bits, so callers check their
// limit first.
void PackText(Packer& pk, const std::string& s) {
  pk.pack_str(static_cast<uint32_t>(s.size()));
  pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
}

// Packs a value, checking the same bounds the decoder enforces; false leaves partial output that the
// caller discards.
bool PackValue(Packer& pk, const Value& v, size_t depth) {
  // The outermost value is depth 1 and each array or table around an item adds one. The limit also
  // bounds the recursion.
  if (depth > MAX_VALUE_DEPTH) return false;
  switch (v.kind()) {
    case Value::Kind::Null:
      pk.pack_nil();
      return true;
    case Value::Kind::Bool:
      if (*v.GetBool()) {
        pk.pack_true();
      } else {
        pk.pack_false();
      }
      return true;
    case Value::Kind::Byte: {
      // A byte 7 goes out as d4 64 07: a one-byte extension, code 100, the value. Packed as a
      // plain integer it would come back as an Int.
      char b = static_cast<char>(*v.GetByte());
      pk.pack_ext(1, EXT_BYTE);
      pk.pack_ext_body(&b, 1);
      return true;
    }
    case Value::Kind::Int:
      pk.pack_int32(*v.GetInt());
      return true;
    case Value::Kind::Float:
      // NaN and infinities are refused here because ReadValue refuses them as well.
      if (!std::isfinite(*v.GetFloat())) return false;
      PackFloat32(pk, *v.GetFloat());
      return true;
    case Value::Kind::String:
      if (v.GetString()->size() > MAX_STRING_BYTES) return false;
      PackText(pk, *v.GetString());
      return true;
    case Value::Kind::IntArray: {
      const auto& a = *v.GetIntArray();
      if (a.size() > MAX_ARRAY_ITEMS) return false;
      std::vector<char> body(a.size() * 4);
      // The cast to unsigned keeps the bit pattern, so -1 is written as ff ff ff ff and read back
      // as -1. An empty array gives an extension with an empty body.
      for (size_t i = 0; i < a.size(); ++i) PutU32(&body[i * 4], static_cast<uint32_t>(a[i]));
      pk.pack_ext(body.size(), EXT_INT_ARRAY);
      pk.pack_ext_body(body.data(), static_cast<uint32_t>(body.size()));
      return true;
    }
    case Value::Kind::Vec3: {
      const Vec3& p = *v.GetVec3();
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
      char body[12];
      PutFloat(body, p.x);
      PutFloat(body + 4, p.y);
      PutFloat(body + 8, p.z);
      pk.pack_ext(12, EXT_VEC3);
      pk.pack_ext_body(body, 12);
      return true;
    }
    case Value::Kind::Array: {
      const Array& a = *v.GetArray();
      if (a.size() > MAX_ARRAY_ITEMS) return false;
      // The count goes out before the items, so an item refused later leaves an array shorter than
      // its header says. That is why the callers must throw the output away on false.
      pk.pack_array(static_cast<uint32_t>(a.size()));
      for (const Value& item : a) {
        if (!PackValue(pk, item, depth + 1)) return false;
      }
      return true;
    }
    case Value::Kind::Table: {
      const Table& t = *v.GetTable();
      if (t.size() > MAX_TABLE_ENTRIES) return false;
      pk.pack_map(static_cast<uint32_t>(t.size()));
      for (const auto& [key, item] : t) {
        if (key.size() > MAX_NAME_BYTES) return false;
        PackText(pk, key);
        if (!PackValue(pk, item, depth + 1)) return false;
      }
      return true;
    }
    case Value::Kind::Custom: {
      const CustomBytes& c = *v.GetCustom();
      // Negative codes belong to msgpack itself, and the upper bound keeps application codes away
      // from the protocol's own extension codes.
      if (c.code < 0 || c.code > MAX_CUSTOM_TYPE_CODE || c.bytes.size() > MAX_CUSTOM_BYTES) return false;
      pk.pack_ext(c.bytes.size(), c.code);
      pk.pack_ext_body(reinterpret_cast<const char*>(c.bytes.data()), static_cast<uint32_t>(c.bytes.size()));
      return true;
    }
  }
  return false;
}

// Turns a parsed object into a Value, copying texts and bytes so that the result doesn't depend on
// the parser's memory. The output is assigned only on success; on false it keeps what it had, and
// items read so far are dropped with the local containers.
bool ReadValue(const msgpack::object& o, Value& out, size_t depth) {
  if (depth > MAX_VALUE_DEPTH) return false;
  switch (o.type) {
    case msgpack::type::NIL:
      out = Value();
      return true;
    case msgpack::type::BOOLEAN:
      out = Value(o.via.boolean);
      return true;
    case msgpack::type::POSITIVE_INTEGER:
      // The parser widens integers to 64 bits, so the range is checked before narrowing:
      // 2147483647 passes, while 2147483648 would turn negative and is refused.
      if (o.via.u64 > static_cast<uint64_t>(INT32_MAX)) return false;
      out = Value(static_cast<int32_t>(o.via.u64));
      return true;
    case msgpack::type::NEGATIVE_INTEGER:
      if (o.via.i64 < static_cast<int64_t>(INT32_MIN)) return false;
      out = Value(static_cast<int32_t>(o.via.i64));
      return true;
    case msgpack::type::FLOAT32: {
      // msgpack holds a 32-bit float widened to a double, so narrowing it back loses nothing.
      float f = static_cast<float>(o.via.f64);
      if (!std::isfinite(f)) return false;
      out = Value(f);
      return true;
    }
    case msgpack::type::STR:
      if (o.via.str.size > MAX_STRING_BYTES) return false;
      out = Value(std::string(o.via.str.ptr, o.via.str.size));
      return true;
    case msgpack::type::ARRAY: {
      if (o.via.array.size > MAX_ARRAY_ITEMS) return false;
      // The size was checked above, before this allocation. The items start as Null, which is what
      // lets the loop skip nils.
      Array a(o.via.array.size);
      for (uint32_t i = 0; i < o.via.array.size; ++i) {
        // Items start out nil: arrays of nils, a cheap way to make a server work, cost one pass.
        if (o.via.array.ptr[i].type == msgpack::type::NIL) continue;
        if (!ReadValue(o.via.array.ptr[i], a[i], depth + 1)) return false;
      }
      out = Value(std::move(a));
      return true;
    }
    case msgpack::type::MAP: {
      if (o.via.map.size > MAX_TABLE_ENTRIES) return false;
      Table t;
      for (uint32_t i = 0; i < o.via.map.size; ++i) {
        const msgpack::object_kv& kv = o.via.map.ptr[i];
        // Tables have string keys only, so a map with integer or other keys is refused whole.
        if (kv.key.type != msgpack::type::STR || kv.key.via.str.size > MAX_NAME_BYTES) return false;
        Value item;
        if (!ReadValue(kv.val, item, depth + 1)) return false;
        // emplace doesn't overwrite, so a repeated key shows up as a failed insert and the whole
        // table is refused instead of one of the two values winning silently.
        if (!t.emplace(std::string(kv.key.via.str.ptr, kv.key.via.str.size), std::move(item)).second)
          return false;
      }
      out = Value(std::move(t));
      return true;
    }
    case msgpack::type::EXT: {
      // The size leaves out the type code, and data points just past it.
      const int8_t type = o.via.ext.type();
      const uint32_t size = o.via.ext.size;
      const char* data = o.via.ext.data();
      if (type == EXT_BYTE) {
        if (size != 1) return false;
        out = Value(static_cast<uint8_t>(data[0]));
        return true;
      }
      if (type == EXT_VEC3) {
        if (size != 12) return false;
        Vec3 p{GetFloat(data), GetFloat(data + 4), GetFloat(data + 8)};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        out = Value(p);
        return true;
      }
      if (type == EXT_INT_ARRAY) {
        // A body of 12 bytes gives 3 integers; 13 bytes can't be split into whole ones and is
        // refused.
        if (size % 4 != 0 || size / 4 > MAX_ARRAY_ITEMS) return false;
        std::vector<int32_t> a(size / 4);
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int32_t>(GetU32(data + i * 4));
        out = Value(std::move(a));
        return true;
      }
      // The protocol's own codes have returned by now, so what remains must be an application code
      // within its range.
      if (type < 0 || type > MAX_CUSTOM_TYPE_CODE || size > MAX_CUSTOM_BYTES) return false;
      CustomBytes c;
      c.code = type;
      c.bytes.assign(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + size);
      out = Value(std::move(c));
      return true;
    }
    default:
      return false;  // 64-bit floats and binaries are not part of the protocol
  }
}

// Packs the fields of a message as its Visit names them. Once ok is false nothing more is written;
// the bytes already written stay until EncodeVisited cuts them off. The fields come as non-const
// references because Decoder fills them through the same interface; here they are only read.
class Encoder final : public FieldVisitor {
 public:
  explicit Encoder(Packer& pk) : pk_(pk) {}
  bool ok = true;

  void Bool(const char*, bool& v) override {
    if (!ok) return;
    if (v) {
      pk_.pack_true();
    } else {
      pk_.pack_false();
    }
  }
  void UInt(const char*, uint32_t& v, uint32_t max) override {
    if (!ok) return;
    // A value equal to max is still allowed, as in Decoder::UInt.
    if (v > max) {
      ok = false;
      return;
    }
    pk_.pack_uint32(v);
  }
  void Int(const char*, int32_t& v) override {
    if (ok) pk_.pack_int32(v);
  }
  void Text(const char*, std::string& v, size_t maxBytes) override {
    if (!ok) return;
    if (v.size() > maxBytes) {
      ok = false;
      return;
    }
    PackText(pk_, v);
  }
  void TextList(const char*, std::vector<std::string>& v, size_t maxCount, size_t maxBytes) override {
    if (!ok) return;
    if (v.size() > maxCount) {
      ok = false;
      return;
    }
    pk_.pack_array(static_cast<uint32_t>(v.size()));
    for (const std::string& s : v) {
      if (s.size() > maxBytes) {
        ok = false;
        return;
      }
      PackText(pk_, s);
    }
  }
  void Values(const char*, Array& v, size_t maxItems) override {
    if (!ok) return;
    if (v.size() > maxItems) {
      ok = false;
      return;
    }
    pk_.pack_array(static_cast<uint32_t>(v.size()));
    for (const Value& item : v) {
      // Depth starts at 1 for each item, as it does in Decoder::Values, so the array that is the
      // field itself doesn't count towards the nesting limit.
      if (!PackValue(pk_, item, 1)) {
        ok = false;
        return;
      }
    }
  }
  void Props(const char*, Table& v, size_t maxEntries) override {
    if (!ok) return;
    if (v.size() > maxEntries) {
      ok = false;
      return;
    }
    pk_.pack_map(static_cast<uint32_t>(v.size()));
    for (const auto& [key, item] : v) {
      if (key.size() > MAX_NAME_BYTES) {
        ok = false;
        return;
      }
      PackText(pk_, key);
      if (!PackValue(pk_, item, 1)) {
        ok = false;
        return;
      }
    }
  }
  void Position(const char*, Vec3& v) override { Floats({v.x, v.y, v.z}); }
  void Rotation(const char*, Quat& v) override { Floats({v.x, v.y, v.z, v.w}); }
  // The count comes in from the message here, whereas Decoder sets it from the wire. False means
  // no list was begun. The records that follow each write an array header of their own.
  bool BeginList(const char*, size_t& count, size_t maxCount) override {
    if (!ok) return false;
    if (count > maxCount) {
      ok = false;
      return false;
    }
    pk_.pack_array(static_cast<uint32_t>(count));
    return true;
  }
  void BeginRecord(size_t fieldCount) override {
    if (ok) pk_.pack_array(static_cast<uint32_t>(fieldCount));
  }
  // msgpack arrays carry their length in front and have no end mark, so closing a record or a list
  // writes nothing.
  void EndRecord() override {}
  void EndList() override {}

 private:
  // Checks all the numbers before writing any. A position takes 16 bytes: one for the array header
  // and five for each of three floats.
  void Floats(std::initializer_list<float> values) {
    if (!ok) return;
    for (float f : values) {
      if (!std::isfinite(f)) {
        ok = false;
        return;
      }
    }
    pk_.pack_array(static_cast<uint32_t>(values.size()));
    for (float f : values) PackFloat32(pk_, f);
  }

  Packer& pk_;
};

// Walks the parsed message with a small stack of frames, one per open array. The bottom frame is
// the message's fields, BeginList puts the list on top and BeginRecord one of its records. With
// two records the depth goes 1, 2, 3, 2, 3, 2, 1. The frames point into the parsed object, which
// must live until the Visit is done.
class Decoder final : public FieldVisitor {
 public:
  Decoder(const msgpack::object* items, uint32_t size) { Push(items, size); }

  // True when every field decoded and none was left over.
  bool Finish() {
    // Fields left over are an error just as missing ones are, so a message must have exactly the
    // fields its Visit asks for.
    if (ok_ && depth_ == 1 && frames_[0].next != frames_[0].size) Fail("", "too many fields");
    return ok_ && depth_ == 1;
  }
  const std::string& why() const { return why_; }

  void Bool(const char* name, bool& v) override {
    const msgpack::object* o = Next(name);
    if (!o) return;
    if (o->type != msgpack::type::BOOLEAN) return Fail(name, "not a bool");
    v = o->via.boolean;
  }
  void UInt(const char* name, uint32_t& v, uint32_t max) override {
    const msgpack::object* o = Next(name);
    if (!o) return;
    if (o->type != msgpack::type::POSITIVE_INTEGER || o->via.u64 > max) return Fail(name, "out of range");
    v = static_cast<uint32_t>(o->via.u64);
  }
  void Int(const char* name, int32_t& v) override {
    const msgpack::object* o = Next(name);
    if (!o) return;
    // msgpack keeps non-negative and negative numbers as separate types, each with its own member
    // to read, so each end of the 32-bit range needs its own test.
    if (o->type == msgpack::type::POSITIVE_INTEGER && o->via.u64 <= static_cast<uint64_t>(INT32_MAX)) {
      v = static_cast<int32_t>(o->via.u64);
    } else if (o->type == msgpack::type::NEGATIVE_INTEGER && o->via.i64 >= static_cast<int64_t>(INT32_MIN)) {
      v = static_cast<int32_t>(o->via.i64);
    } else {
      Fail(name, "not a 32-bit integer");
    }
  }
  void Text(const char* name, std::string& v, size_t maxBytes) override {
    const msgpack::object* o = Next(name);
    if (!o) return;
    if (o->type != msgpack::type::STR || o->via.str.size > maxBytes)
      return Fail(name, "not a text or too long");
    v.assign(o->via.str.ptr, o->via.str.size);
  }
  void TextList(const char* name, std::vector<std::string>& v, size_t maxCount, size_t maxBytes) override {
    const msgpack::object* o = Next(name);
    if (!o) return;
    if (o->type != msgpack::type::ARRAY || o->via.array.size > maxCount)
      return Fail(name, "not a list or too long");
    // If a later text is bad the list stays partly filled; DecodeAs then drops the whole message,
    // so no caller sees it.
    v.clear();
    v.reserve(o->via.array.size);
    for (uint32_t i = 0; i < o->via.array.size; ++i) {
      const msgpack::object& s = o->via.array.ptr[i];
      if (s.type != msgpack::type::STR || s.via.str.size > maxBytes) return Fail(name, "bad text in list");
      v.emplace_back(s.via.str.ptr, s.via.str.size);
    }
  }
  void Values(const char* name, Array& v, size_t maxItems) override {
    const msgpack::object* o = Next(name);
    if (!o) return;
    if (o->type != msgpack::type::ARRAY || o->via.array.size > maxItems)
      return Fail(name, "not an array or too long");
    // Sets every item to Null, whatever the array held before, so that nils on the wire can be
    // skipped below.
    v.assign(o->via.array.size, Value());
    for (uint32_t i = 0; i < o->via.array.size; ++i) {
      if (o->via.array.ptr[i].type == msgpack::type::NIL) continue;
      if (!ReadValue(o->via.array.ptr[i], v[i], 1)) return Fail(name, "bad value");
    }
  }
  void Props(const char* name, Table& v, size_t maxEntries) override {
    const msgpack::object* o = Next(name);
    if (!o) return;
    if (o->type != msgpack::type::MAP || o->via.map.size > maxEntries)
      return Fail(name, "not a table or too big");
    v.clear();
    for (uint32_t i = 0; i < o->via.map.size; ++i) {
      const msgpack::object_kv& kv = o->via.map.ptr[i];
      if (kv.key.type != msgpack::type::STR || kv.key.via.str.size > MAX_NAME_BYTES)
        return Fail(name, "bad key");
      Value item;
      if (!ReadValue(kv.val, item, 1)) return Fail(name, "bad value");
      // The moved item is lost when the key exists already, which doesn't matter because the
      // message fails.
      if (!v.emplace(std::string(kv.key.via.str.ptr, kv.key.via.str.size), std::move(item)).second) {
        return Fail(name, "duplicate key");
      }
    }
  }
  void Position(const char* name, Vec3& v) override {
    float f[3];
    // The target is assigned only once all the floats have passed, so a failure leaves it as it
    // was.
    if (Floats(name, f, 3)) v = Vec3{f[0], f[1], f[2]};
  }
  void Rotation(const char* name, Quat& v) override {
    float f[4];
    if (Floats(name, f, 4)) v = Quat{f[0], f[1], f[2], f[3]};
  }
  bool BeginList(const char* name, size_t& count, size_t maxCount) override {
    const msgpack::object* o = Next(name);
    if (!o) return false;
    if (o->type != msgpack::type::ARRAY || o->via.array.size > maxCount) {
      Fail(name, "not a list or too long");
      return false;
    }
    count = o->via.array.size;
    // From here on Next takes items from the list and not from the message, until EndList drops
    // this frame.
    if (!Push(o->via.array.ptr, o->via.array.size)) return false;
    listOpen_ = true;
    return true;
  }
  void BeginRecord(size_t fieldCount) override {
    // Takes one item of the open list as a record. The count must match exactly: with 3 fields
    // expected, an array of 2 or 4 is refused before any of them is read.
    const msgpack::object* o = Next("record");
    if (!o) return;
    if (o->type != msgpack::type::ARRAY || o->via.array.size != fieldCount)
      return Fail("record", "wrong field count");
    Push(o->via.array.ptr, o->via.array.size);
  }
  void EndRecord() override {
    // A BeginRecord that failed pushed no frame, but it also cleared ok_, so frames are dropped
    // only where one was pushed. The message's own frame at depth 1 is never dropped.
    if (ok_ && depth_ > 1) --depth_;
  }
  void EndList() override {
    // One flag is enough because lists are not nested. It keeps an EndList without an open list
    // from dropping a frame that isn't its own.
    if (ok_ && listOpen_ && depth_ > 1) --depth_;
    listOpen_ = false;
  }

 private:
  // An array being read: its items, how many there are, and the index of the next one to take.
  struct Frame {
    const msgpack::object* items;
    uint32_t size;
    uint32_t next;
  };

  bool Push(const msgpack::object* items, uint32_t size) {
    if (depth_ >= MAX_FRAMES) {
      Fail("", "nested too deep");
      return false;
    }
    frames_[depth_++] = Frame{items, size, 0};
    return true;
  }

  // Takes the next item of the innermost open array. Null means that decoding has failed, now or
  // earlier, and the reason is already stored, so callers just return.
  const msgpack::object* Next(const char* name) {
    if (!ok_) return nullptr;
    // depth_ is at least 1 here: the constructor pushes the first frame and the End methods stop
    // at it.
    Frame& f = frames_[depth_ - 1];
    if (f.next >= f.size) {
      Fail(name, "missing");
      return nullptr;
    }
    return &f.items[f.next++];
  }

  bool Floats(const char* name, float* out, uint32_t n) {
    const msgpack::object* o = Next(name);
    if (!o) return false;
    if (o->type != msgpack::type::ARRAY || o->via.array.size != n) {
      Fail(name, "wrong float count");
      return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
      const msgpack::object& f = o->via.array.ptr[i];
      // Only 32-bit floats count, as Encoder writes them. An integer 0 or a 64-bit 0.0 is refused,
      // not converted.
      if (f.type != msgpack::type::FLOAT32 || !std::isfinite(static_cast<float>(f.via.f64))) {
        Fail(name, "not a finite float");
        return false;
      }
      out[i] = static_cast<float>(f.via.f64);
    }
    return true;
  }

  // Keeps the first reason only, since that one names the field where decoding went wrong.
  void Fail(const char* name, const char* reason) {
    if (!ok_) return;
    ok_ = false;
    why_ = std::string(name) + ": " + reason;
  }

  static constexpr uint32_t MAX_FRAMES = 4;
  Frame frames_[MAX_FRAMES];
  uint32_t depth_ = 0;
  bool listOpen_ = false;
  bool ok_ = true;
  std::string why_;
};

// Collects the field names of a message without reading its values. Plain fields go straight to
// the result, while those inside a list are gathered apart and joined into one entry, so a list
// "a" with fields b and c becomes "a[b, c]".
class Describer final : public FieldVisitor {
 public:
  std::vector<std::string> fields;

  void Bool(const char* name, bool&) override { Add(name); }
  void UInt(const char* name, uint32_t&, uint32_t) override { Add(name); }
  void Int(const char* name, int32_t&) override { Add(name); }
  void Text(const char* name, std::string&, size_t) override { Add(name); }
  void TextList(const char* name, std::vector<std::string>&, size_t, size_t) override { Add(name); }
  void Values(const char* name, Array&, size_t) override { Add(name); }
  void Props(const char* name, Table&, size_t) override { Add(name); }
  void Position(const char* name, Vec3&) override { Add(name); }
  void Rotation(const char* name, Quat&) override { Add(name); }
  bool BeginList(const char* name, size_t& count, size_t) override {
    listName_ = name;
    inner_.clear();
    inList_ = true;
    // A newly made message may have an empty list, so one record is asked for to get the names of
    // its fields.
    count = 1;
    return true;
  }
  void BeginRecord(size_t) override {}
  void EndRecord() override {}
  void EndList() override {
    std::string joined;
    for (const std::string& f : inner_) joined += (joined.empty() ? "" : ", ") + f;
    inList_ = false;
    fields.push_back(listName_ + "[" + joined + "]");
  }

 private:
  void Add(const char* name) { (inList_ ? inner_ : fields).emplace_back(name); }
  bool inList_ = false;
  std::string listName_;
  std::vector<std::string> inner_;
};

// Built on the first call and shared afterwards. The extension limit fits the largest integer
// array at four bytes an item, binaries get no room at all, and the extra depth leaves space for
// the message, list and record arrays around a value.
const msgpack::unpack_limit& Limits() {
  // Containers and extensions are bounded again, exactly, while the object is read; these limits only
  // stop the parser from allocating for absurd sizes first.
  static const msgpack::unpack_limit limits(MAX_ARRAY_ITEMS, MAX_TABLE_ENTRIES, MAX_STRING_BYTES, 0,
                                            MAX_ARRAY_ITEMS * 4, MAX_VALUE_DEPTH + 5);
  return limits;
}

// Decodes an already parsed message as the type its kind number stands for. The output is replaced
// only when every field was good, so a refused message never shows up half read.
template <class M>
DecodeStatus DecodeAs(const msgpack::object& o, Sender from, AnyMessage& out, std::string* why) {
  // The sides are bits, so a message open to both has both set: 3 & 2 is 2 and passes, 1 & 2 is 0
  // and is refused before any field is looked at.
  if ((static_cast<uint8_t>(M::SENDER) & static_cast<uint8_t>(from)) == 0) {
    if (why) *why = std::string(M::NAME_TEXT) + ": not accepted from this side";
    return DecodeStatus::Invalid;
  }
  M message;
  // Skips the kind number. DecodeNext has made sure the array isn't empty, so the size can't wrap
  // below zero.
  Decoder d(o.via.array.ptr + 1, o.via.array.size - 1);
  message.Visit(d);
  if (!d.Finish()) {
    if (why) *why = std::string(M::NAME_TEXT) + " " + d.why();
    return DecodeStatus::Invalid;
  }
  out = std::move(message);
  return DecodeStatus::Ok;
}

}  // namespace

namespace detail {

// Appends one message to the buffer, so several can follow each other in one packet. On false the
// buffer is as long as before, and messages already in it are untouched.
bool EncodeVisited(uint8_t kind, size_t fieldCount, VisitFn visit, void* message, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  ByteSink sink{&out};
  Packer pk(sink);
  // One more than the fields, for the kind number: three fields of kind 7 begin with 94 07.
  pk.pack_array(static_cast<uint32_t>(fieldCount + 1));
  pk.pack_uint8(kind);
  Encoder e(pk);
  visit(message, e);
  // The limit applies to this message alone, not to what the buffer held before, and is checked
  // once the length is known.
  if (!e.ok || out.size() - start > MAX_MESSAGE_BYTES) {
    out.resize(start);
    return false;
  }
  return true;
}

}  // namespace detail

// Reads the message at offset and moves offset past it, so calling it until End walks a packet.
// After Invalid the next message can still be read; after Broken the next call gives End.
DecodeStatus DecodeNext(std::span<const uint8_t> packet, size_t& offset, Sender from, AnyMessage& out,
                        std::string* why) {
  if (offset >= packet.size()) return DecodeStatus::End;
  // One zone per thread, emptied for each message. Its first chunk, which emptying keeps, holds the
  // parse of the biggest message (every byte an item of 24 bytes at worst), so that no message
  // allocates: a packet of nils otherwise costs fresh pages from the system each time.
  constexpr size_t ZONE_BYTES = MAX_MESSAGE_BYTES * sizeof(msgpack::object) + MAX_MESSAGE_BYTES;
  thread_local msgpack::zone zone(ZONE_BYTES);
  // This ends the life of the objects parsed by the previous call on this thread. Decoded messages
  // hold copies and stay valid.
  zone.clear();
  msgpack::object o;
  size_t next = offset;
  try {
    o = msgpack::unpack(zone, reinterpret_cast<const char*>(packet.data()), packet.size(), next, nullptr,
                        nullptr, Limits());
  } catch (const std::exception& e) {
    if (why) *why = std::string("unframed bytes: ") + e.what();
    // Where parsing fails the end of the message is unknown, and so is the start of the next one;
    // the rest of the packet is given up.
    offset = packet.size();
    return DecodeStatus::Broken;
  }
  // Moved before the checks below, so a message that is well formed but refused is stepped over
  // and can't be read again and again.
  offset = next;
  // The size is tested before the first item is touched, and the kind before it is narrowed: 256
  // would otherwise become kind 0.
  if (o.type != msgpack::type::ARRAY || o.via.array.size == 0 ||
      o.via.array.ptr[0].type != msgpack::type::POSITIVE_INTEGER || o.via.array.ptr[0].via.u64 > 255) {
    if (why) *why = "not a message";
    return DecodeStatus::Invalid;
  }
  const auto kind = static_cast<uint8_t>(o.via.array.ptr[0].via.u64);
  switch (kind) {
#define ROOMNET_DECODE_CASE(NAME) \
  case NAME::KIND:                \
    return DecodeAs<NAME>(o, from, out, why);
    // Gives one case per message type in the list. Two types with the same kind number would not
    // compile, as a switch can't repeat a case.
    ROOMNET_FOR_EACH_MESSAGE(ROOMNET_DECODE_CASE)
#undef ROOMNET_DECODE_CASE
    default:
      if (why) *why = "unknown message kind " + std::to_string(kind);
      return DecodeStatus::Invalid;
  }
}

const char* MessageName(const AnyMessage& message) {
  return std::visit(
      [](const auto& m) -> const char* {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, std::monostate>) {
          return "None";
        } else {
          return M::NAME_TEXT;
        }
      },
      message);
}

std::vector<MessageDescription> DescribeMessages() {
  std::vector<MessageDescription> out;
// Each type gets a block of its own, so the names m and d can be used again for the next one.
#define ROOMNET_DESCRIBE(NAME)                                                                             \
  {                                                                                                        \
    NAME m;                                                                                                \
    Describer d;                                                                                           \
    m.Visit(d);                                                                                            \
    out.push_back(MessageDescription{NAME::KIND, NAME::NAME_TEXT, NAME::SENDER, NAME::CHANNEL, d.fields}); \
  }
  ROOMNET_FOR_EACH_MESSAGE(ROOMNET_DESCRIBE)
#undef ROOMNET_DESCRIBE
  return out;
}

// Writes a bare value, without a kind number or an array around it, after what the buffer already
// holds. A refused value leaves the buffer as it was.
bool EncodeValue(const Value& value, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  ByteSink sink{&out};
  Packer pk(sink);
  if (!PackValue(pk, value, 1)) {
    out.resize(start);
    return false;
  }
  return true;
}

// Reads exactly one value that must fill all the bytes. Empty or cut-off input makes the parser
// throw and gives false.
bool DecodeValue(std::span<const uint8_t> bytes, Value& out) {
  try {
    size_t offset = 0;
    msgpack::object_handle handle = msgpack::unpack(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                                    offset, nullptr, nullptr, Limits());
    // Bytes left after the value make the whole input bad, unlike in DecodeNext, where another
    // message may follow.
    if (offset != bytes.size()) return false;
    return ReadValue(handle.get(), out, 1);
  } catch (const std::exception&) {
    return false;
  }
}

// Measures a table by really packing it into a temporary buffer, so a call costs as much as
// encoding. An empty table is 1 byte, and {"a": true} is 4: 81 a1 61 c3. A table that can't be
// encoded gives SIZE_MAX, which is over any smaller limit it is compared with.
size_t EncodedSize(const Table& table) {
  if (table.size() > MAX_TABLE_ENTRIES) return SIZE_MAX;
  std::vector<uint8_t> buffer;
  ByteSink sink{&buffer};
  Packer pk(sink);
  pk.pack_map(static_cast<uint32_t>(table.size()));
  for (const auto& [key, item] : table) {
    if (key.size() > MAX_NAME_BYTES) return SIZE_MAX;
    PackText(pk, key);
    if (!PackValue(pk, item, 1)) return SIZE_MAX;
  }
  return buffer.size();
}

}  // namespace roomnet
