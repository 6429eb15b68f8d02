#pragma once
// The error dialog of connection and room failures, over every screen. One instance per runtime (a
// second destroys itself), kept across scene loads. A lost connection shows its cause as words
// (ClientTimeout reads "Client Timeout"); a refused room operation shows the server's message. A room
// that could not be rejoined after a drop shows why ("Could not rejoin the room: ..."), and the lost
// connection's cause that follows it does not replace that reason.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace game {

class UIMessageDialog;

class UINetworkClientError : public engine::Component {
 public:
  engine::Ref<UIMessageDialog> messageDialog;
  engine::Event<const std::string&> onConnectionError;
  engine::Event<const std::string&> onRoomConnectError;
  engine::Event<const std::string&> onRejoinFailed;

  static UINetworkClientError* Singleton();
  // A space before every capital letter but a first one: "ServerTimeout" -> "Server Timeout".
  static std::string SpacedName(const std::string& name);

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;

  void ShowConnectionError(const std::string& causeName);
  void ShowRoomConnectError(const std::string& message);
  void ShowRejoinFailed(const std::string& message);

 private:
  std::vector<engine::Subscription> subscriptions_;
  bool rejoinFailureShown_ = false;  // until the disconnect that follows it
};

}  // namespace game
