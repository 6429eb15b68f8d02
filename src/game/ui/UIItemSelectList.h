#pragma once
// The body shared by the loadout lists (weapons per slot, equipment per container): an entry for every
// available record of the list's slot, each record once and in the catalogue's order, rebuilt whenever
// the list is shown or retargeted. A concrete list says which records it lists and how an entry takes
// one; everything else (building, removing, refreshing, listing) is here once.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/content/TemplateRef.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "game/ui/UIBase.h"

namespace game {

// Entry needs `indexInAvailableList` and `RefreshSelectButton()`; Record needs `GetId()`.
template <class Entry, class Record>
class UIItemSelectList : public UIBase {
 public:
  engine::TemplateRef<Entry> entryTemplate;
  engine::Ref<engine::GameObject> container;

  // A list visible from the start fills itself then (the catalogue has built its lists by now).
  void Start() override { Rebuild(); }
  void Show() override {
    UIBase::Show();
    Rebuild();
  }

  void Rebuild() {
    UIs.clear();
    engine::GameObject* parent = container ? container.Get() : &gameObject();
    std::vector<engine::GameObject*> children(parent->transform().children().begin(),
                                              parent->transform().children().end());
    for (engine::GameObject* child : children) world().Destroy(child);
    const std::vector<Record*>& available = Available();
    for (size_t i = 0; i < available.size(); ++i) {
      Record* record = available[i];
      if (!record || UIs.count(record->GetId()) || !InSlot(*record)) continue;
      Entry* entry = entryTemplate ? entryTemplate.Instantiate(world(), parent) : nullptr;
      if (!entry) continue;
      entry->gameObject().SetActive(true);
      entry->indexInAvailableList = static_cast<int>(i);
      Bind(*entry, record);
      entry->RefreshSelectButton();
      UIs[record->GetId()] = entry;
    }
  }

  // False when no entry shows the record.
  bool Remove(const std::string& id) {
    auto it = UIs.find(id);
    if (it == UIs.end()) return false;
    if (Entry* e = it->second.Get()) world().Destroy(&e->gameObject());
    UIs.erase(it);
    return true;
  }

  // Refreshes every entry's select button (after a selection changed).
  void RefreshSelection() {
    for (auto& [id, entry] : UIs)
      if (entry) entry->RefreshSelectButton();
  }

  // The live entries in the catalogue's order.
  std::vector<Entry*> Entries() const {
    std::vector<Entry*> out;
    for (auto& [id, entry] : UIs)
      if (entry) out.push_back(entry.Get());
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->indexInAvailableList < b->indexInAvailableList; });
    return out;
  }

 protected:
  void VisitListFields(engine::FieldVisitor& v) {
    ARENA_FIELD(v, entryTemplate);
    ARENA_FIELD(v, container);
  }
  // The catalogue's available records of the list's kind.
  virtual const std::vector<Record*>& Available() const = 0;
  virtual bool InSlot(const Record& record) const = 0;
  // Hands the record (and the list) to a new entry.
  virtual void Bind(Entry& entry, Record* record) = 0;

 private:
  std::map<std::string, engine::Ref<Entry>> UIs;
};

}  // namespace game
