/*
 * Keeps one process-wide table that maps names to factories and dynamic types back to names.
 * Registration fills both maps, creation reads the first and NameOf the second.
 */
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
struct Entry {
  std::string name;
  TypeRegistry::Factory factory;
  uint8_t hooks;
};
struct Table {
  // The transparent comparison lets a string_view be looked up without building a string.
  std::map<std::string, Entry, std::less<>> byName;
  std::unordered_map<std::type_index, std::string> byType;
};
// Built on first use, so registrars in other source files can run in any order during static
// initialisation.
Table& table() {
  static Table t;
  return t;
}
}  // namespace

void TypeRegistry::RegisterComponent(std::string name, std::type_index type, Factory factory, uint8_t hooks) {
  auto& t = table();
  if (t.byName.count(name)) {
    Log::Error("[TypeRegistry] component type {} registered twice", name);
    return;
  }
  // Does not overwrite: a type registered under two names can be created by both, but NameOf gives
  // the first.
  t.byType.emplace(type, name);
  t.byName.emplace(name, Entry{name, std::move(factory), hooks});
}

std::unique_ptr<Component> TypeRegistry::CreateComponent(std::string_view name) {
  auto& t = table();
  auto it = t.byName.find(name);
  if (it == t.byName.end()) return nullptr;
  std::unique_ptr<Component> c = it->second.factory();
  if (c) c->hooks_ = it->second.hooks;
  return c;
}

bool TypeRegistry::HasComponent(std::string_view name) {
  return table().byName.count(name) > 0;
}

std::string_view TypeRegistry::NameOf(const Component& c) {
  auto& t = table();
  auto it = t.byType.find(std::type_index(typeid(c)));
  // The view points into the table, whose entries are not removed.
  return it == t.byType.end() ? std::string_view() : std::string_view(it->second);
}

std::vector<std::string> TypeRegistry::ComponentNames() {
  std::vector<std::string> out;
  for (auto& [name, e] : table().byName) out.push_back(name);
  return out;
}

}  // namespace engine
