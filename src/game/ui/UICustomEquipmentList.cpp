#include "game/ui/UICustomEquipmentList.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/data/GameInstance.h"
#include "game/ui/UICustomEquipmentEntry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UICustomEquipmentList);

void UICustomEquipmentList::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, containerIndex);
  ARENA_FIELD(v, entryTemplate);
  ARENA_FIELD(v, container);
}

void UICustomEquipmentList::Start() {
  Rebuild();
}

void UICustomEquipmentList::Show() {
  UIBase::Show();
  Rebuild();
}

void UICustomEquipmentList::SetContainerIndex(int position) {
  containerIndex = position;
  Rebuild();
}

void UICustomEquipmentList::Rebuild() {
  UIs.clear();
  engine::GameObject* parent = container ? container.Get() : &gameObject();
  std::vector<engine::GameObject*> children(parent->transform().children().begin(),
                                            parent->transform().children().end());
  for (engine::GameObject* child : children) world().Destroy(child);
  const auto& available = GameInstance::AvailableCustomEquipments();
  for (size_t i = 0; i < available.size(); ++i) {
    CustomEquipmentData* piece = available[i];
    if (!piece || UIs.count(piece->GetId()) || piece->containerIndex != containerIndex) continue;
    UICustomEquipmentEntry* entry = entryTemplate ? entryTemplate.Instantiate(world(), parent) : nullptr;
    if (!entry) continue;
    entry->gameObject().SetActive(true);
    entry->customEquipmentData = piece;
    entry->indexInAvailableList = static_cast<int>(i);
    entry->list = this;
    entry->RefreshSelectButton();
    UIs[piece->GetId()] = entry;
  }
}

bool UICustomEquipmentList::RemoveCustomEquipment(const std::string& id) {
  auto it = UIs.find(id);
  if (it == UIs.end()) return false;
  if (UICustomEquipmentEntry* e = it->second.Get()) world().Destroy(&e->gameObject());
  UIs.erase(it);
  return true;
}

void UICustomEquipmentList::RefreshSelection() {
  for (auto& [id, entry] : UIs)
    if (entry) entry->RefreshSelectButton();
}

std::vector<UICustomEquipmentEntry*> UICustomEquipmentList::Entries() const {
  std::vector<UICustomEquipmentEntry*> out;
  for (auto& [id, entry] : UIs)
    if (entry) out.push_back(entry.Get());
  std::sort(out.begin(), out.end(),
            [](auto* a, auto* b) { return a->indexInAvailableList < b->indexInAvailableList; });
  return out;
}

}  // namespace game
