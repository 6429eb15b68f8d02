/*
 * Runs the chat entry as a two-state toggle on one key: enterChatFieldVisible decides whether a
 * press opens the field or sends its text. The flag and the root object's visibility describe the
 * same state, so code that changes one has to change the other. Messages and emoticons both go out
 * through the local ChatterEntity, and nothing is sent while there is none.
 */
#include "game/ui/UIChat.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "game/network/ChatterEntity.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIChat);

void UIChat::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, enterChatRoot);
  ARENA_FIELD(v, enterChatField);
  ARENA_FIELD(v, enterChatKey);
}

void UIChat::Awake() {
  if (engine::GameObject* root = enterChatRoot.Get()) root->SetActive(false);
  enterChatFieldVisible = false;
}

void UIChat::Update() {
  if (!world().Service<engine::Input>().GetKeyDown(enterChatKey)) return;
  if (enterChatFieldVisible)
    SendChatMessage();
  else
    OpenField();
}

void UIChat::OpenField() {
  if (engine::GameObject* root = enterChatRoot.Get()) root->SetActive(true);
  if (engine::InputField* field = enterChatField.Get()) {
    world().Service<engine::EventSystem>().SetSelectedGameObject(&field->gameObject());
    field->ActivateInputField();
  }
  enterChatFieldVisible = true;
}

void UIChat::SendChatMessage() {
  ChatterEntity* local = ChatterEntity::Local(world());
  engine::InputField* field = enterChatField.Get();
  // Without a local chatter the field stays open with its text, so a later press can still send
  // it.
  if (!local || !field) return;
  const std::string& typed = field->text;
  const auto first = typed.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    field->ActivateInputField();  // nothing to send: the field stays open for typing
    return;
  }
  const auto last = typed.find_last_not_of(" \t\r\n");
  // substr takes a length, hence the + 1: for "  hi " first is 2 and last is 3, which gives 2
  // characters.
  const std::string text = typed.substr(first, last - first + 1);
  // typed refers to field->text itself, so the trimmed copy has to be taken before the field is
  // cleared.
  field->SetTextWithoutNotify("");
  local->CmdSendChat(text);
  field->DeactivateInputField();
  if (engine::GameObject* root = enterChatRoot.Get()) root->SetActive(false);
  enterChatFieldVisible = false;
}

void UIChat::SendEmoticon(int id) {
  if (ChatterEntity* local = ChatterEntity::Local(world())) local->CmdSendEmoticon(id);
}

}  // namespace game
