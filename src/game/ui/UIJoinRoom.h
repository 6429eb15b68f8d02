#pragma once
// Join by name: joins the room whose service name is typed in the field.
#include "game/ui/UIBase.h"

namespace engine {
class InputField;
}

namespace game {

class UIJoinRoom : public UIBase {
 public:
  engine::Ref<engine::InputField> roomNameField;

  void VisitFields(engine::FieldVisitor& v) override;
  void OnClickJoin();
};

}  // namespace game
