/*
 * Listens to the network manager's shared events and shows each failure in one dialog. Every Show
 * method sets the heading, opens the dialog and then raises its own event with the unaltered text;
 * without a dialog it returns before doing any of this. A flag links a failed rejoin to the
 * disconnect after it, so the first reason stays visible.
 */
#include "game/ui/UINetworkClientError.h"

#include <cctype>
#include <utility>

#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/network/NetworkTypes.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "game/network/SimpleNetworkManager.h"
#include "game/ui/UIMessageDialog.h"
#include "game/ui/UITextFormat.h"

namespace game {

ARENA_REGISTER_COMPONENT(UINetworkClientError);

UINetworkClientError* UINetworkClientError::Singleton() {
  return engine::Instance<UINetworkClientError>();
}

std::string UINetworkClientError::SpacedName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Each later capital gets its own space, so "DNSError" would read "D N S Error". The cast is
    // needed because isupper is undefined for negative char values.
    if (i > 0 && std::isupper(static_cast<unsigned char>(name[i]))) out.push_back(' ');
    out.push_back(name[i]);
  }
  return out;
}

void UINetworkClientError::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, messageDialog);
  ARENA_FIELD(v, textTitle);
  ARENA_FIELD(v, connectionErrorTitle);
  ARENA_FIELD(v, roomErrorTitle);
  ARENA_FIELD(v, roomClosedMessage);
  ARENA_FIELD(v, noOpenRoomMessage);
}

void UINetworkClientError::Awake() {
  // A duplicate leaves before subscribing, so one failure is not shown twice.
  if (!engine::ClaimSingleInstance(this)) return;
  engine::DontDestroyOnLoad(this);
  SimpleNetworkManagerShared& e = SimpleNetworkManager::Shared(world());
  subscriptions_.push_back(e.onConnectionError.Subscribe([this](engine::DisconnectCause cause) {
    // Reads and clears the flag in one step: a failed rejoin silences one connection error, and
    // the next is shown again.
    if (std::exchange(rejoinFailureShown_, false)) return;
    ShowConnectionError(engine::DisconnectCauseName(cause));
  }));
  subscriptions_.push_back(e.onRejoinFailed.Subscribe(
      [this](uint16_t, const std::string& message) { ShowRejoinFailed(message); }));
  subscriptions_.push_back(e.onRoomConnectError.Subscribe(
      [this](uint16_t code, const std::string& message) { ShowRoomConnectError(message, code); }));
}

void UINetworkClientError::ShowConnectionError(const std::string& causeName) {
  UIMessageDialog* dialog = messageDialog.Get();
  if (!dialog) return;
  SetTitle(connectionErrorTitle);
  dialog->Show(SpacedName(causeName));
  onConnectionError.Raise(causeName);
}

void UINetworkClientError::ShowRejoinFailed(const std::string& message) {
  UIMessageDialog* dialog = messageDialog.Get();
  if (!dialog) return;
  // Set only once a dialog is known to exist, so a disconnect is not silenced in favour of a
  // reason that was never shown.
  rejoinFailureShown_ = true;
  SetTitle(connectionErrorTitle);
  // The message is escaped so that markup characters in it appear as text; listeners below receive
  // it unescaped.
  dialog->Show("Could not rejoin the room: " + engine::EscapeRichText(message));
  onRejoinFailed.Raise(message);
}

void UINetworkClientError::ShowRoomConnectError(const std::string& message, uint16_t code) {
  UIMessageDialog* dialog = messageDialog.Get();
  if (!dialog) return;
  SetTitle(roomErrorTitle);
  // The two expected refusals use the authored messages. Any other code, including the default 0,
  // falls through to the message passed in.
  if (code == engine::RoomErrorCode(engine::NetworkRoomError::RoomClosed))
    dialog->Show(roomClosedMessage);
  else if (code == engine::RoomErrorCode(engine::NetworkRoomError::NoMatchFound))
    dialog->Show(noOpenRoomMessage);
  else
    dialog->Show(engine::EscapeRichText(message));  // the server's words, shown as written
  onRoomConnectError.Raise(message);
}

void UINetworkClientError::SetTitle(const std::string& title) {
  uitext::SetPlain(textTitle.Get(), title);
}

}  // namespace game
