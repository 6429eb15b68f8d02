#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <typeindex>
#include <vector>

#include "roomnet/protocol/Limits.h"
#include "roomnet/protocol/Value.h"

namespace roomnet {

// Application types that travel inside values as extension types: a type code (0 to 99) with an
// encoder to bytes and a decoder from bytes. Both ends register the same codes; a client drops a
// received message whose custom value has an unknown code or a payload its decoder rejects.
class CustomTypeRegistry {
 public:
  template <class T>
  using EncodeFn = std::function<std::vector<uint8_t>(const T&)>;
  template <class T>
  using DecodeFn = std::function<std::optional<T>(std::span<const uint8_t>)>;

  // False when the code is out of range or taken, or T already has another code.
  template <class T>
  bool Register(int8_t code, EncodeFn<T> encode, DecodeFn<T> decode) {
    if (code < 0 || code > MAX_CUSTOM_TYPE_CODE || byCode_.count(code) || byType_.count(typeid(T)))
      return false;
    byCode_[code] = std::make_shared<Typed<T>>(std::move(encode), std::move(decode));
    byType_.emplace(typeid(T), code);
    return true;
  }

  // The value carrying v, or nothing when T is not registered or its payload is too big.
  template <class T>
  std::optional<Value> ToValue(const T& v) const {
    auto it = byType_.find(typeid(T));
    if (it == byType_.end()) return std::nullopt;
    auto& entry = static_cast<const Typed<T>&>(*byCode_.at(it->second));
    CustomBytes c{it->second, entry.encode(v)};
    if (c.bytes.size() > MAX_CUSTOM_BYTES) return std::nullopt;
    return Value(std::move(c));
  }

  // The T carried by value, or nothing when value holds another kind or code, or cannot be decoded.
  template <class T>
  std::optional<T> FromValue(const Value& value) const {
    const CustomBytes* c = value.GetCustom();
    auto it = byType_.find(typeid(T));
    if (!c || it == byType_.end() || it->second != c->code) return std::nullopt;
    auto& entry = static_cast<const Typed<T>&>(*byCode_.at(c->code));
    return entry.decode(c->bytes);
  }

  bool IsRegistered(int8_t code) const { return byCode_.count(code) != 0; }

  // True when every custom value inside value (at any depth) has a registered code and decodes.
  bool Accepts(const Value& value) const;
  bool AcceptsAll(const Array& values) const;
  bool AcceptsAll(const Table& table) const;

 private:
  struct Entry {
    virtual ~Entry() = default;
    virtual bool Check(std::span<const uint8_t> bytes) const = 0;
  };
  template <class T>
  struct Typed final : Entry {
    Typed(EncodeFn<T> e, DecodeFn<T> d) : encode(std::move(e)), decode(std::move(d)) {}
    bool Check(std::span<const uint8_t> bytes) const override { return decode(bytes).has_value(); }
    EncodeFn<T> encode;
    DecodeFn<T> decode;
  };

  std::map<int8_t, std::shared_ptr<const Entry>> byCode_;
  std::map<std::type_index, int8_t> byType_;
};

}  // namespace roomnet
