#pragma once
// The first-match help: a card with the controls of this device (keys and mouse on a desktop, sticks
// and buttons on a touch screen). It opens by itself at the start of every match until the player has
// closed it once; closing it is stored in the profile's preferences under `seenKey`, so later matches
// start without it. A button on the match screen shows it again at any time.
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/ui/UIBase.h"

namespace game {

class UIControlsHelp : public UIBase {
 public:
  static constexpr const char* SEEN_KEY = "CONTROLS_HELP_SEEN";

  std::string seenKey = SEEN_KEY;
  engine::Ref<engine::GameObject> keysPage;   // shown on desktops
  engine::Ref<engine::GameObject> touchPage;  // shown on touch screens

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  // Shows the page for this device.
  void Show() override;
  // Closes the card and remembers that the player has seen it.
  void Hide() override;

  // Whether the profile records the help as seen.
  bool Seen();

 private:
  bool started_ = false;
};

}  // namespace game
