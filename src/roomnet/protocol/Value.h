#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace roomnet {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quat&) const = default;
};

class Value;

// Mixed arrays and string-keyed tables of typed values. Tables keep their keys sorted, so two tables
// with the same pairs encode to the same bytes.
using Array = std::vector<Value>;
using Table = std::map<std::string, Value, std::less<>>;

// A registered custom type as it travels: its type code and the payload its encoder produced.
struct CustomBytes {
  int8_t code = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const CustomBytes&) const = default;
};

// One typed value of a property, a remote-call parameter or a stream. The kind survives the wire
// exactly: a byte stays a byte and a 32-bit integer stays a 32-bit integer, whatever their values.
class Value {
 public:
  enum class Kind : uint8_t { Null, Bool, Byte, Int, Float, String, IntArray, Vec3, Array, Table, Custom };

  Value() = default;
  Value(bool v) : data_(v) {}
  Value(uint8_t v) : data_(v) {}
  Value(int32_t v) : data_(v) {}
  Value(float v) : data_(v) {}
  Value(const char* v) : data_(std::string(v)) {}
  Value(std::string v) : data_(std::move(v)) {}
  Value(std::string_view v) : data_(std::string(v)) {}
  Value(std::vector<int32_t> v) : data_(std::move(v)) {}
  Value(roomnet::Vec3 v) : data_(v) {}
  Value(roomnet::Array v) : data_(std::move(v)) {}
  Value(roomnet::Table v) : data_(std::move(v)) {}
  Value(CustomBytes v) : data_(std::move(v)) {}
  // Other integer and floating types are ambiguous on purpose: say which kind is meant.
  template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, uint8_t> &&
           !std::is_same_v<T, int32_t> && !std::is_same_v<T, float>) Value(T)
  = delete;

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }

  // Typed access: a pointer to the held value, or null when the value is of another kind.
  const bool* GetBool() const { return std::get_if<bool>(&data_); }
  const uint8_t* GetByte() const { return std::get_if<uint8_t>(&data_); }
  const int32_t* GetInt() const { return std::get_if<int32_t>(&data_); }
  const float* GetFloat() const { return std::get_if<float>(&data_); }
  const std::string* GetString() const { return std::get_if<std::string>(&data_); }
  const std::vector<int32_t>* GetIntArray() const { return std::get_if<std::vector<int32_t>>(&data_); }
  const roomnet::Vec3* GetVec3() const { return std::get_if<roomnet::Vec3>(&data_); }
  const roomnet::Array* GetArray() const { return std::get_if<roomnet::Array>(&data_); }
  const roomnet::Table* GetTable() const { return std::get_if<roomnet::Table>(&data_); }
  const CustomBytes* GetCustom() const { return std::get_if<CustomBytes>(&data_); }

  // Reads with a fallback when the value is of another kind.
  bool AsBool(bool fallback = false) const;
  uint8_t AsByte(uint8_t fallback = 0) const;
  int32_t AsInt(int32_t fallback = 0) const;
  float AsFloat(float fallback = 0) const;
  std::string AsString(std::string fallback = {}) const;

  bool operator==(const Value& other) const { return data_ == other.data_; }

  // A short readable form for logs and test failures, e.g. {"G": "Dm", "St": byte 1}.
  std::string ToString() const;

 private:
  std::variant<std::monostate, bool, uint8_t, int32_t, float, std::string, std::vector<int32_t>,
               roomnet::Vec3, roomnet::Array, roomnet::Table, CustomBytes>
      data_;
};

const char* KindName(Value::Kind kind);

// Reads one key of a table with a fallback, e.g. TableGet(props, "St").AsByte().
const Value& TableGet(const Table& table, std::string_view key);

}  // namespace roomnet
