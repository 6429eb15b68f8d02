/*
 * Keeps one table of remote-call handlers: a list that owns them and a name index of raw pointers
 * into it. Add fills both, Find reads the index and FindByPointer scans the list.
 */
#include "engine/network/RpcRegistry.h"

#include <map>

namespace engine {

namespace {

struct Table {
  std::vector<std::unique_ptr<RpcHandler>> all;
  std::map<std::string, std::vector<const RpcHandler*>, std::less<>> byName;
};

// Built on first use so registrations from any translation unit's static initialisers find it.
Table& Handlers() {
  static Table table;
  return table;
}

}  // namespace

void RpcRegistry::Add(std::unique_ptr<RpcHandler> handler) {
  Table& t = Handlers();
  // Indexing comes first because the move below leaves handler null.
  t.byName[handler->name()].push_back(handler.get());
  t.all.push_back(std::move(handler));
}

const std::vector<const RpcHandler*>* RpcRegistry::Find(std::string_view name) {
  Table& t = Handlers();
  auto it = t.byName.find(name);
  return it == t.byName.end() ? nullptr : &it->second;
}

const RpcHandler* RpcRegistry::FindByPointer(const std::type_info& type, const void* pointer) {
  for (const auto& h : Handlers().all) {
    if (h->Matches(type, pointer)) return h.get();
  }
  return nullptr;
}

}  // namespace engine
