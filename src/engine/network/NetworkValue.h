#pragma once
// How a C++ value becomes a typed network value and back, for remote-call parameters, properties and
// streams. Every kind maps to exactly one wire kind (an int32_t is never read from a byte), so a
// receiver's parameter types must match the sender's. Class types that are none of the built-in kinds
// travel as custom types and need a registration with the network service (same code on every client).
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math/Math.h"
#include "roomnet/protocol/CustomTypeRegistry.h"
#include "roomnet/protocol/Value.h"

namespace engine {

using NetValue = roomnet::Value;
using NetArray = roomnet::Array;
using NetTable = roomnet::Table;
using NetTypes = roomnet::CustomTypeRegistry;

// The primary template serves registered custom types.
template <typename T, typename = void>
struct NetworkValue {
  static_assert(std::is_class_v<T>, "this type cannot travel over the network: use a supported kind");
  static const char* Name() { return "custom"; }
  static std::optional<NetValue> To(const T& v, const NetTypes& types) { return types.ToValue<T>(v); }
  static std::optional<T> From(const NetValue& v, const NetTypes& types) { return types.FromValue<T>(v); }
};

namespace detail {
// A built-in kind: the value converts directly, and the registry is not needed.
template <typename T, const T* (NetValue::*Get)() const, const char* const* KindName>
struct BuiltinNetworkValue {
  static const char* Name() { return *KindName; }
  static std::optional<NetValue> To(const T& v, const NetTypes&) { return NetValue(v); }
  static std::optional<T> From(const NetValue& v, const NetTypes&) {
    if (const T* p = (v.*Get)()) return *p;
    return std::nullopt;
  }
};
inline constexpr const char* BOOL_NAME = "bool";
inline constexpr const char* BYTE_NAME = "byte";
inline constexpr const char* INT_NAME = "int";
inline constexpr const char* FLOAT_NAME = "float";
inline constexpr const char* STRING_NAME = "string";
inline constexpr const char* INT_ARRAY_NAME = "int array";
inline constexpr const char* ARRAY_NAME = "array";
inline constexpr const char* TABLE_NAME = "table";
}  // namespace detail

template <>
struct NetworkValue<bool> : detail::BuiltinNetworkValue<bool, &NetValue::GetBool, &detail::BOOL_NAME> {};
template <>
struct NetworkValue<uint8_t> : detail::BuiltinNetworkValue<uint8_t, &NetValue::GetByte, &detail::BYTE_NAME> {
};
template <>
struct NetworkValue<int32_t> : detail::BuiltinNetworkValue<int32_t, &NetValue::GetInt, &detail::INT_NAME> {};
template <>
struct NetworkValue<float> : detail::BuiltinNetworkValue<float, &NetValue::GetFloat, &detail::FLOAT_NAME> {};
template <>
struct NetworkValue<std::string>
    : detail::BuiltinNetworkValue<std::string, &NetValue::GetString, &detail::STRING_NAME> {};
template <>
struct NetworkValue<std::vector<int32_t>>
    : detail::BuiltinNetworkValue<std::vector<int32_t>, &NetValue::GetIntArray, &detail::INT_ARRAY_NAME> {};
template <>
struct NetworkValue<NetArray>
    : detail::BuiltinNetworkValue<NetArray, &NetValue::GetArray, &detail::ARRAY_NAME> {};
template <>
struct NetworkValue<NetTable>
    : detail::BuiltinNetworkValue<NetTable, &NetValue::GetTable, &detail::TABLE_NAME> {};

template <>
struct NetworkValue<Vec3> {
  static const char* Name() { return "vector"; }
  static std::optional<NetValue> To(const Vec3& v, const NetTypes&) {
    return NetValue(roomnet::Vec3{v.x, v.y, v.z});
  }
  static std::optional<Vec3> From(const NetValue& v, const NetTypes&) {
    if (const roomnet::Vec3* p = v.GetVec3()) return Vec3(p->x, p->y, p->z);
    return std::nullopt;
  }
};

// Shorthands that read the decayed type (handlers may take `const std::string&`).
template <typename T>
std::optional<NetValue> ToNetValue(const T& v, const NetTypes& types) {
  return NetworkValue<std::decay_t<T>>::To(v, types);
}
template <typename T>
std::optional<std::decay_t<T>> FromNetValue(const NetValue& v, const NetTypes& types) {
  return NetworkValue<std::decay_t<T>>::From(v, types);
}

}  // namespace engine
