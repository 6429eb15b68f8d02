#pragma once
// The local player's chat entry: the chat key (Return) opens the field and starts typing; pressed again
// it sends what was typed (without surrounding spaces) through the local chatter and closes the field.
// An empty field stays open. Emoticon buttons send their emoticon.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/input/KeyCode.h"

namespace engine {
class InputField;
}

namespace game {

class UIChat : public engine::Component {
 public:
  engine::Ref<engine::GameObject> enterChatRoot;
  engine::Ref<engine::InputField> enterChatField;
  engine::KeyCode enterChatKey = engine::KeyCode::Return;
  bool enterChatFieldVisible = false;

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  void SendChatMessage();
  void SendEmoticon(int id);
  void OpenField();
};

}  // namespace game
