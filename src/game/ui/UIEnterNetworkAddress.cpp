/*
 * Prefills the dialog from the room manager's address and port and writes them back on connect.
 * The manager is changed only after both values have passed the checks, so a refused entry leaves
 * its settings as they were.
 */
#include "game/ui/UIEnterNetworkAddress.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/network/SimpleNetworkManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIEnterNetworkAddress);

void UIEnterNetworkAddress::VisitFields(engine::FieldVisitor& v) {
  UIBase::VisitFields(v);
  ARENA_FIELD(v, inputAddress);
  ARENA_FIELD(v, inputPort);
  ARENA_FIELD(v, textNotice);
}

void UIEnterNetworkAddress::OnEnable() {
  // The fields start from what the manager will connect to.
  auto* manager = world().Instance<SimpleNetworkManager>();
  if (!manager) return;
  // Only empty fields are filled, so text already typed is kept when the dialog is enabled again.
  if (engine::InputField* f = inputAddress.Get(); f && f->text.empty())
    f->SetTextWithoutNotify(manager->masterAddress);
  if (engine::InputField* f = inputPort.Get(); f && f->text.empty())
    f->SetTextWithoutNotify(std::to_string(manager->masterPort));
  if (engine::Text* t = textNotice.Get()) t->text.clear();
}

// from_chars stops at the first character it cannot use, so the whole text counts only if stop
// reaches end: "80a" yields 80 but is refused. Empty text, a leading space or a plus sign gives an
// error, and "70000" parses but falls outside the range.
std::optional<int> UIEnterNetworkAddress::ParsePort(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < 1 || value > 65535) return std::nullopt;
  return value;
}

void UIEnterNetworkAddress::OnClickConnect() {
  auto* manager = world().Instance<SimpleNetworkManager>();
  if (!manager) return;
  // An unset input falls back to the manager's own value, which for the port skips ParsePort.
  const std::string address = inputAddress ? inputAddress->text : manager->masterAddress;
  const std::optional<int> port = inputPort ? ParsePort(inputPort->text) : manager->masterPort;
  // If both values are bad, the notice speaks of the address first.
  if (address.empty() || !port) {
    if (engine::Text* t = textNotice.Get())
      t->text = address.empty() ? "Enter the server's address" : "The port is a number from 1 to 65535";
    return;
  }
  manager->masterAddress = address;
  manager->masterPort = *port;
  manager->ConnectToMaster();
  Hide();
}

}  // namespace game
