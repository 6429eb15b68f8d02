#pragma once
// How a C++ value becomes a typed network value and back, for remote-call parameters, properties and
// streams. Every kind maps to exactly one wire kind (an int32_t is never read from a byte), so a
// receiver's parameter types must match the sender's. Class types that are none of the built-in kinds
// travel as custom types and need a registration with the network service (same code on every client).
//
// ARENA_NETWORK_KINDS is the one list of the kinds that may travel and where the game sends each:
// NetworkValue, the remote-call helpers and the room-property accessors all read it.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math/Math.h"
#include "engine/network/NetworkTypes.h"

namespace engine {

// Where a kind may be sent: as a remote-call parameter, as a room or player property value.
enum NetworkUse : uint8_t {
  NETWORK_IN_NOTHING = 0,
  NETWORK_IN_CALLS = 1,
  NETWORK_IN_PROPERTIES = 2,
};

//   X(C++ type, the type the value holds, its getter on NetValue, its wire kind, name, uses)
#define ARENA_NETWORK_KINDS(X)                                                                        \
  X(bool, bool, GetBool, Bool, "bool", NETWORK_IN_CALLS | NETWORK_IN_PROPERTIES)                      \
  X(uint8_t, uint8_t, GetByte, Byte, "byte", NETWORK_IN_PROPERTIES)                                   \
  X(int32_t, int32_t, GetInt, Int, "int", NETWORK_IN_CALLS | NETWORK_IN_PROPERTIES)                   \
  X(float, float, GetFloat, Float, "float", NETWORK_IN_CALLS | NETWORK_IN_PROPERTIES)                 \
  X(std::string, std::string, GetString, String, "string", NETWORK_IN_CALLS | NETWORK_IN_PROPERTIES)  \
  X(std::vector<int32_t>, std::vector<int32_t>, GetIntArray, IntArray, "int array", NETWORK_IN_CALLS) \
  X(Vec3, roomnet::Vec3, GetVec3, Vec3, "vector", NETWORK_IN_CALLS | NETWORK_IN_PROPERTIES)           \
  X(NetArray, NetArray, GetArray, Array, "array", NETWORK_IN_CALLS)                                   \
  X(NetTable, NetTable, GetTable, Table, "table", NETWORK_IN_NOTHING)

// Where a registered custom type may be sent; a game type that travels specialises it beside its
// registration (e.g. NETWORK_CUSTOM_USES<CharacterStats> = NETWORK_IN_CALLS).
template <typename T>
inline constexpr uint8_t NETWORK_CUSTOM_USES = NETWORK_IN_NOTHING;

// The primary template serves registered custom types.
template <typename T, typename = void>
struct NetworkValue {
  static_assert(std::is_class_v<T>, "this type cannot travel over the network: use a supported kind");
  static constexpr uint8_t USES = NETWORK_CUSTOM_USES<T>;
  static const char* Name() { return "custom"; }
  static std::optional<NetValue> To(const T& v, const NetTypes& types) { return types.ToValue<T>(v); }
  static std::optional<T> From(const NetValue& v, const NetTypes& types) { return types.FromValue<T>(v); }
};

namespace detail {
template <typename T>
const T& ToWire(const T& v) {
  return v;
}
inline roomnet::Vec3 ToWire(const Vec3& v) {
  return {v.x, v.y, v.z};
}
template <typename T, typename W>
T FromWire(const W& w) {
  if constexpr (std::is_same_v<T, Vec3>) {
    return Vec3(w.x, w.y, w.z);
  } else {
    return w;
  }
}
}  // namespace detail

#define ARENA_NETWORK_VALUE(Type, Held, Getter, WireKind, KindName, Uses)      \
  template <>                                                                  \
  struct NetworkValue<Type> {                                                  \
    static constexpr uint8_t USES = (Uses);                                    \
    static const char* Name() { return KindName; }                             \
    static std::optional<NetValue> To(const Type& v, const NetTypes&) {        \
      return NetValue(Held(detail::ToWire(v)));                                \
    }                                                                          \
    static std::optional<Type> From(const NetValue& v, const NetTypes&) {      \
      if (const Held* p = v.Getter()) return detail::FromWire<Type, Held>(*p); \
      return std::nullopt;                                                     \
    }                                                                          \
  };
ARENA_NETWORK_KINDS(ARENA_NETWORK_VALUE)
#undef ARENA_NETWORK_VALUE

// True when T (decayed) may be sent for that use.
template <typename T>
inline constexpr bool TRAVELS_IN_CALLS = (NetworkValue<std::decay_t<T>>::USES & NETWORK_IN_CALLS) != 0;
template <typename T>
inline constexpr bool TRAVELS_IN_PROPERTIES = (NetworkValue<std::decay_t<T>>::USES & NETWORK_IN_PROPERTIES) !=
                                              0;

// The kind of a received value, named as NetworkValue names the kinds.
inline const char* NetKindName(NetValueKind kind) {
  switch (kind) {
#define ARENA_NETWORK_KIND_NAME(Type, Held, Getter, WireKind, KindName, Uses) \
  case NetValueKind::WireKind:                                                \
    return KindName;
    ARENA_NETWORK_KINDS(ARENA_NETWORK_KIND_NAME)
#undef ARENA_NETWORK_KIND_NAME
    case NetValueKind::Null:
      return "null";
    case NetValueKind::Custom:
      return "custom";
  }
  return "?";
}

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
