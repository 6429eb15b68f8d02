#include "game/ui/UIWeaponSelectList.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/data/GameInstance.h"
#include "game/ui/UIWeaponSelectEntry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIWeaponSelectList);

void UIWeaponSelectList::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, equipPosition);
  ARENA_FIELD(v, entryTemplate);
  ARENA_FIELD(v, container);
}

void UIWeaponSelectList::Start() {
  Rebuild();
}

void UIWeaponSelectList::Show() {
  UIBase::Show();
  Rebuild();
}

void UIWeaponSelectList::SetEquipPosition(int position) {
  equipPosition = position;
  Rebuild();
}

void UIWeaponSelectList::Rebuild() {
  UIs.clear();
  engine::GameObject* parent = container ? container.Get() : &gameObject();
  std::vector<engine::GameObject*> children(parent->transform().children().begin(),
                                            parent->transform().children().end());
  for (engine::GameObject* child : children) world().Destroy(child);
  const auto& available = GameInstance::AvailableWeapons();
  for (size_t i = 0; i < available.size(); ++i) {
    WeaponData* weapon = available[i];
    if (!weapon || UIs.count(weapon->GetId()) || weapon->equipPosition != equipPosition) continue;
    UIWeaponSelectEntry* entry = entryTemplate ? entryTemplate.Instantiate(world(), parent) : nullptr;
    if (!entry) continue;
    entry->gameObject().SetActive(true);
    entry->weaponData = weapon;
    entry->indexInAvailableList = static_cast<int>(i);
    entry->list = this;
    entry->RefreshSelectButton();
    UIs[weapon->GetId()] = entry;
  }
}

bool UIWeaponSelectList::RemoveWeapon(const std::string& id) {
  auto it = UIs.find(id);
  if (it == UIs.end()) return false;
  if (UIWeaponSelectEntry* e = it->second.Get()) world().Destroy(&e->gameObject());
  UIs.erase(it);
  return true;
}

void UIWeaponSelectList::RefreshSelection() {
  for (auto& [id, entry] : UIs)
    if (entry) entry->RefreshSelectButton();
}

std::vector<UIWeaponSelectEntry*> UIWeaponSelectList::Entries() const {
  std::vector<UIWeaponSelectEntry*> out;
  for (auto& [id, entry] : UIs)
    if (entry) out.push_back(entry.Get());
  std::sort(out.begin(), out.end(),
            [](auto* a, auto* b) { return a->indexInAvailableList < b->indexInAvailableList; });
  return out;
}

}  // namespace game
