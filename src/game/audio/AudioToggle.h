#pragma once
// Binds a toggle widget to a group's mute switch: when enabled the toggle shows GetVolumeIsOn, and a
// change of the toggle calls SetVolumeIsOn. The widget is reached through Bind (its change event and a
// way to show a value), so the logic does not depend on the widget type.
#include <functional>

#include "engine/core/Event.h"
#include "game/audio/AudioComponent.h"

namespace game {

class AudioToggle : public AudioComponent {
 public:
  // Binds the engine toggle on its own object, if there is one.
  void Awake() override;
  void OnEnable() override;

  // Subscribes to `valueChanged`; `setIsOn` shows a value on the toggle. Binding again replaces the
  // earlier subscription, so a change is never handled twice.
  void Bind(engine::Event<bool>& valueChanged, std::function<void(bool)> setIsOn);
  void OnValueChanged(bool isOn);
  // What the toggle should show: the group is on (false without a manager or group).
  bool CurrentValue() const;

 private:
  engine::Subscription subscription_;
  std::function<void(bool)> setIsOn_;
};

}  // namespace game
