#pragma once
// The address dialog of a self-hosted server: the master's host name or address and its port. Connect
// sets the room manager's master address and port and connects; a port that is not a whole number from
// 1 to 65535 is refused with a notice instead.
#include <optional>
#include <string>

#include "game/ui/UIBase.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

namespace game {

class UIEnterNetworkAddress : public UIBase {
 public:
  engine::Ref<engine::InputField> inputAddress;
  engine::Ref<engine::InputField> inputPort;
  engine::Ref<engine::Text> textNotice;  // says why the address was refused

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;

  void OnClickConnect();
  // A port number from 1 to 65535, or nothing.
  static std::optional<int> ParsePort(const std::string& text);
};

}  // namespace game
