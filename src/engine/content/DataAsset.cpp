/*
 * Keeps the process-wide registry of asset types, which maps names to a base and a factory and C++
 * types back to names. Registration fills both maps, and creation, ancestry tests and name lookups
 * read them. No lock guards the maps, so registering must be over before threads share them.
 */
#include "engine/content/DataAsset.h"

#include <map>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

namespace {
struct Entry {
  std::string base;
  AssetTypes::Factory factory = nullptr;
};
struct Table {
  std::map<std::string, Entry, std::less<>> byName;
  std::unordered_map<std::type_index, std::string> byType;
};
// Created on first use, because registrars in other source files run during static initialisation,
// in no fixed order between files.
Table& table() {
  static Table t;
  return t;
}
// A base written with its namespace ("engine::DataAsset") names the same type as without it.
std::string Unqualified(std::string name) {
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}
}  // namespace

std::string_view DataAsset::TypeName() const {
  return AssetTypes::NameOf(*this);
}

void AssetTypes::Register(std::string name, std::string base, std::type_index type, Factory factory) {
  auto& t = table();
  name = Unqualified(std::move(name));
  // The first registration wins and the second changes neither map.
  if (t.byName.count(name)) {
    Log::Error("[AssetTypes] asset type {} registered twice", name);
    return;
  }
  t.byType.emplace(type, name);
  t.byName.emplace(name, Entry{Unqualified(std::move(base)), factory});
}

bool AssetTypes::Has(std::string_view name) {
  return table().byName.count(name) > 0;
}

bool AssetTypes::IsAbstract(std::string_view name) {
  auto it = table().byName.find(name);
  return it != table().byName.end() && it->second.factory == nullptr;
}

std::unique_ptr<DataAsset> AssetTypes::Create(std::string_view name) {
  auto it = table().byName.find(name);
  if (it == table().byName.end() || !it->second.factory) return nullptr;
  return it->second.factory();
}

bool AssetTypes::IsA(std::string_view type, std::string_view base) {
  // Answered before any lookup, so it holds even for a `type` that was never registered.
  if (base == "DataAsset") return true;
  auto& byName = table().byName;
  // The chain is short; the bound only guards against a base registered as its own descendant.
  for (int depth = 0; depth < 64; ++depth) {
    if (type == base) return true;
    auto it = byName.find(type);
    if (it == byName.end()) return false;
    type = it->second.base;
  }
  return false;
}

std::string_view AssetTypes::NameOf(std::type_index type) {
  auto it = table().byType.find(type);
  // The view points into the table, whose entries are not removed, so it stays valid after the
  // call.
  return it == table().byType.end() ? std::string_view() : std::string_view(it->second);
}

std::string_view AssetTypes::NameOf(const DataAsset& asset) {
  // `typeid` on a reference to a polymorphic class gives the object's actual type, not DataAsset.
  return NameOf(std::type_index(typeid(asset)));
}

std::vector<std::string> AssetTypes::Names() {
  std::vector<std::string> out;
  for (auto& [name, entry] : table().byName) out.push_back(name);
  return out;
}

}  // namespace engine
