/*
 * Holds an index into a list of region codes and turns it into a label and a connection. Both go
 * through SelectedCode, so an index outside the list gives an empty code and OnClickConnect does
 * nothing.
 */
#include "game/ui/UISelectRegion.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UITextFormat.h"

namespace game {

ARENA_REGISTER_COMPONENT(UISelectRegion);

void UISelectRegion::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, regions);
  ARENA_FIELD(v, textSelectedRegion);
  ARENA_FIELD(v, selectedRegion);
}

void UISelectRegion::Update() {
  uitext::Set(textSelectedRegion.Get(), SelectedCode());
}

void UISelectRegion::OnSelectRegion(int index) {
  // Stored unchecked; SelectedCode tests the range on each read.
  selectedRegion = index;
}

std::string UISelectRegion::SelectedCode() const {
  // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
  if (selectedRegion < 0 || selectedRegion >= static_cast<int>(regions.size())) return {};
  return regions[static_cast<size_t>(selectedRegion)];
}

void UISelectRegion::OnClickConnect() {
  auto* manager = world().Instance<SimpleNetworkManager>();
  const std::string code = SelectedCode();
  if (!manager || code.empty()) return;
  manager->region = code;
  manager->ConnectToRegion();
}

}  // namespace game
