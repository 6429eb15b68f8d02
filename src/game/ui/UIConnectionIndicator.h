#pragma once
// UIConnectionIndicator: a small badge that tells the player the connection is being taken up again.
// Every frame (Update) it reads the room manager's connection state (the network service's when there
// is no room manager) and shows `badge` with `reconnectingText` while it is Reconnecting, hiding it
// otherwise; nothing else about the connection is shown. The component sits on an object that stays
// active (a screen or the canvas); `badge` is the element it shows and hides, `label` its text.
//
// Create() builds a ready badge under a parent in the shared theme ("chip" behind "text.caption"),
// centred at the top of the parent, hidden until needed.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace game {

class UIConnectionIndicator : public engine::Component {
 public:
  static constexpr const char* RECONNECTING_TEXT = "Reconnecting…";

  engine::Ref<engine::GameObject> badge;
  engine::Ref<engine::Text> label;
  std::string reconnectingText = RECONNECTING_TEXT;

  // A themed badge under `parent` with the indicator on `parent`.
  static UIConnectionIndicator* Create(engine::GameObject& parent);

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // True while the connection is being taken up again (what the badge shows).
  bool IsReconnecting() const;
  bool Showing() const;
};

}  // namespace game
