/*
 * Keeps a container filled with rows for the enabled regions. OnEnable subscribes to the region
 * list event and rebuilds at once; each later arrival rebuilds again until OnDisable unsubscribes.
 * A rebuild throws away all children of the container, so nothing else should be placed in it.
 */
#include "game/ui/UIRegionList.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UIRegionEntry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIRegionList);

void UIRegionList::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, entryPrefab);
  ARENA_FIELD(v, noEntryObject);
  ARENA_FIELD(v, regionListContainer);
}

void UIRegionList::OnEnable() {
  regionList_ = SimpleNetworkManager::Shared(world()).onRegionListReceived.Subscribe(
      [this](const auto&) { UpdateRegionList(); });
  // Catches up with a list that arrived while this screen was disabled and not subscribed.
  UpdateRegionList();
}

void UIRegionList::OnDisable() {
  regionList_.Unsubscribe();
}

std::vector<UIRegionEntry*> UIRegionList::Rows() const {
  // Children marked for destruction are left out, since after a rebuild the container can still
  // hold old rows beside the new ones.
  std::vector<UIRegionEntry*> rows;
  if (engine::GameObject* container = regionListContainer.Get())
    for (engine::GameObject* child : container->transform().children())
      if (!child->destroying())
        if (auto* row = child->GetComponent<UIRegionEntry>()) rows.push_back(row);
  return rows;
}

void UIRegionList::UpdateRegionList() {
  engine::GameObject* container = regionListContainer.Get();
  size_t made = 0;
  if (container) {
    // A copy: destroying outside a frame takes the child out of the list at once.
    const std::vector<engine::GameObject*> old = container->transform().children();
    for (engine::GameObject* child : old) world().Destroy(child);
    if (entryPrefab) {
      for (const auto& [code, region] : SimpleNetworkManager::Shared(world()).enabledRegions) {
        UIRegionEntry* row = entryPrefab.Instantiate(world(), container);
        if (!row) continue;
        // Filled before it is activated, so the row already has its region when it appears.
        row->SetData(region);
        row->gameObject().SetActive(true);
        ++made;
      }
    }
  }
  // Counts the rows made, not the regions known, so a missing container or prefab also brings up
  // noEntryObject.
  if (engine::GameObject* none = noEntryObject.Get()) none->SetActive(made == 0);
}

}  // namespace game
