/*
 * Walks a value depth first, with Accepts and AcceptsAll calling each other for nested containers,
 * and stops at the first custom value that fails.
 */
#include "roomnet/protocol/CustomTypeRegistry.h"

namespace roomnet {

bool CustomTypeRegistry::Accepts(const Value& value) const {
  switch (value.kind()) {
    case Value::Kind::Custom: {
      const CustomBytes& c = *value.GetCustom();
      auto it = byCode_.find(c.code);
      // The end() test must come first, since Check is reached through the iterator; Check runs
      // the whole decoder and drops its result.
      return it != byCode_.end() && it->second->Check(c.bytes);
    }
    case Value::Kind::Array:
      return AcceptsAll(*value.GetArray());
    case Value::Kind::Table:
      return AcceptsAll(*value.GetTable());
    default:
      return true;
  }
}

bool CustomTypeRegistry::AcceptsAll(const Array& values) const {
  for (const Value& v : values) {
    if (!Accepts(v)) return false;
  }
  return true;
}

// Only the mapped values are checked, not the keys; an empty table passes.
bool CustomTypeRegistry::AcceptsAll(const Table& table) const {
  for (const auto& [key, v] : table) {
    if (!Accepts(v)) return false;
  }
  return true;
}

}  // namespace roomnet
