/*
 * Joins a room with the typed password and learns the outcome through the shared network events.
 * The joining_ flag marks a join started from this dialog: a click sets it, and either outcome or
 * disabling the dialog clears it. SetData has to supply the room first, since a click with an
 * empty room name does nothing.
 */
#include "game/ui/UIEnterPassword.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/InputField.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UINetworking.h"
#include "game/ui/UINetworkingEntry.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIEnterPassword);

void UIEnterPassword::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, uiRoomData);
  ARENA_FIELD(v, inputPassword);
  ARENA_FIELD(v, wrongPasswordNotice);
  ARENA_FIELD(v, uiNetworking);
}

void UIEnterPassword::OnEnable() {
  SimpleNetworkManagerShared& events = SimpleNetworkManager::Shared(world());
  wrongPassword_ = events.onWrongRoomPassword.Subscribe([this] {
    // The events are shared, so the outcome of a join started elsewhere can arrive here too and
    // must not affect the dialog.
    if (!joining_) return;
    joining_ = false;
    if (engine::GameObject* notice = wrongPasswordNotice.Get()) notice->SetActive(true);
    onEnterWrongPassword.Raise();
  });
  joined_ = events.onJoinedRoom.Subscribe([this] {
    if (!joining_) return;
    joining_ = false;
    Hide();
  });
}

void UIEnterPassword::OnDisable() {
  wrongPassword_.Unsubscribe();
  joined_.Unsubscribe();
  // Forgets an unanswered join, so that a late outcome is not taken for a new attempt once the
  // dialog is enabled again.
  joining_ = false;
}

void UIEnterPassword::SetData(const NetworkDiscoveryData& data) {
  data_ = data;
  if (UINetworkingEntry* row = uiRoomData.Get()) row->SetData(data);
  if (engine::InputField* field = inputPassword.Get()) field->SetTextWithoutNotify("");
  if (engine::GameObject* notice = wrongPasswordNotice.Get()) notice->SetActive(false);
}

void UIEnterPassword::OnClickJoinButton() {
  auto* manager = world().Instance<SimpleNetworkManager>();
  if (!manager || data_.name.empty()) return;
  if (engine::GameObject* notice = wrongPasswordNotice.Get()) notice->SetActive(false);
  // Set before JoinRoom, so that an outcome raised during the call itself is not ignored.
  joining_ = true;
  manager->JoinRoom(data_.name, inputPassword ? inputPassword->text : std::string());
}

}  // namespace game
