/*
 * Reads typed values with a fallback and turns them into text. The As methods go through the typed
 * getters, which yield null for another kind, so nothing is converted. ToString hands an empty
 * string to Append, which picks a form by kind and calls itself for the items of arrays and
 * tables.
 */
#include "roomnet/protocol/Value.h"

#include <cstdio>

namespace roomnet {

// There is no truth test of other kinds: a byte 1 or an int 1 read this way gives the fallback,
// not true.
bool Value::AsBool(bool fallback) const {
  const bool* v = GetBool();
  return v ? *v : fallback;
}

uint8_t Value::AsByte(uint8_t fallback) const {
  const uint8_t* v = GetByte();
  return v ? *v : fallback;
}

int32_t Value::AsInt(int32_t fallback) const {
  const int32_t* v = GetInt();
  return v ? *v : fallback;
}

float Value::AsFloat(float fallback) const {
  const float* v = GetFloat();
  return v ? *v : fallback;
}

std::string Value::AsString(std::string fallback) const {
  const std::string* v = GetString();
  return v ? *v : fallback;
}

namespace {

// A newline comes out as \x0a and a quote as \x22. Bytes from 0x80 up pass unchanged, so UTF-8
// text stays readable; without the unsigned cast they could be negative, pass the < 0x20 test and
// be escaped too.
void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

// %g keeps six significant digits, so 1.0 gives "1" and close floats may print alike. The text is
// for reading, not for restoring the number.
void AppendFloat(std::string& out, float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  out += buf;
}

// The getters can be dereferenced unchecked because each case has already matched the kind.
void Append(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null:
      out += "null";
      break;
    case Value::Kind::Bool:
      out += *v.GetBool() ? "true" : "false";
      break;
    case Value::Kind::Byte:
      out += "byte " + std::to_string(*v.GetByte());
      break;
    case Value::Kind::Int:
      out += std::to_string(*v.GetInt());
      break;
    case Value::Kind::Float:
      AppendFloat(out, *v.GetFloat());
      out += 'f';
      break;
    case Value::Kind::String:
      AppendQuoted(out, *v.GetString());
      break;
    case Value::Kind::IntArray: {
      out += "int[";
      bool first = true;
      for (int32_t i : *v.GetIntArray()) {
        if (!first) out += ", ";
        first = false;
        out += std::to_string(i);
      }
      out += ']';
      break;
    }
    case Value::Kind::Vec3: {
      const Vec3& p = *v.GetVec3();
      out += '(';
      AppendFloat(out, p.x);
      out += ", ";
      AppendFloat(out, p.y);
      out += ", ";
      AppendFloat(out, p.z);
      out += ')';
      break;
    }
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& item : *v.GetArray()) {
        if (!first) out += ", ";
        first = false;
        Append(out, item);
      }
      out += ']';
      break;
    }
    case Value::Kind::Table: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : *v.GetTable()) {
        if (!first) out += ", ";
        first = false;
        AppendQuoted(out, key);
        out += ": ";
        Append(out, item);
      }
      out += '}';
      break;
    }
    case Value::Kind::Custom: {
      const CustomBytes& c = *v.GetCustom();
      out += "custom " + std::to_string(c.code) + " (" + std::to_string(c.bytes.size()) + " bytes)";
      break;
    }
  }
}

}  // namespace

std::string Value::ToString() const {
  std::string out;
  Append(out, *this);
  return out;
}

const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Null:
      return "Null";
    case Value::Kind::Bool:
      return "Bool";
    case Value::Kind::Byte:
      return "Byte";
    case Value::Kind::Int:
      return "Int";
    case Value::Kind::Float:
      return "Float";
    case Value::Kind::String:
      return "String";
    case Value::Kind::IntArray:
      return "IntArray";
    case Value::Kind::Vec3:
      return "Vec3";
    case Value::Kind::Array:
      return "Array";
    case Value::Kind::Table:
      return "Table";
    case Value::Kind::Custom:
      return "Custom";
  }
  return "?";
}

// A missing key gives a shared Null that lives as long as the program, so the As methods then
// return their fallback. A found value is a reference into the table and must not outlive its
// entry.
const Value& TableGet(const Table& table, std::string_view key) {
  static const Value NONE;
  auto it = table.find(key);
  return it == table.end() ? NONE : it->second;
}

}  // namespace roomnet
