#pragma once
// The password dialog of a room that has one: it shows the room through a room row and joins it with the
// typed password. The server checks the password (the lobby never learns it); a refusal raises
// onEnterWrongPassword and shows the wrong-password notice, and the dialog stays open for another try.
#include "engine/core/Event.h"
#include "game/network/NetworkDiscoveryData.h"
#include "game/ui/UIBase.h"

namespace engine {
class InputField;
}

namespace game {

class UINetworking;
class UINetworkingEntry;

class UIEnterPassword : public UIBase {
 public:
  engine::Ref<UINetworkingEntry> uiRoomData;
  engine::Ref<engine::InputField> inputPassword;
  engine::Ref<engine::GameObject> wrongPasswordNotice;  // shown after a refused password
  engine::Event<> onEnterWrongPassword;
  engine::Ref<UINetworking> uiNetworking;

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  void SetData(const NetworkDiscoveryData& data);
  const NetworkDiscoveryData& Data() const { return data_; }
  void OnClickJoinButton();

 private:
  NetworkDiscoveryData data_;
  bool joining_ = false;
  engine::Subscription wrongPassword_, joined_;
};

}  // namespace game
