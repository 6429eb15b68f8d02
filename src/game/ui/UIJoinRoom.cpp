/*
 * Passes the typed room name to the network manager and then hides the dialog, which stays open
 * when there is no manager, field or usable name.
 */
#include "game/ui/UIJoinRoom.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/InputField.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIJoinRoom);

void UIJoinRoom::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, roomNameField);
}

void UIJoinRoom::OnClickJoin() {
  auto* manager = world().Instance<SimpleNetworkManager>();
  engine::InputField* field = roomNameField.Get();
  if (!manager || !field) return;
  std::string name = field->text;
  const auto first = name.find_first_not_of(" \t");
  const auto last = name.find_last_not_of(" \t");
  // Trims both ends but keeps inner blanks: in "  my room " first is 2 and last is 8, so substr(2,
  // 7) gives "my room".
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (name.empty()) return;
  manager->JoinRoom(name);
  Hide();
}

}  // namespace game
