#pragma once
// Binds a slider widget to a group's level setting: the slider runs 0..1, shows GetVolumeLevelSetting
// when enabled, and a change calls SetVolumeLevelSetting. The widget is reached through Bind.
#include <functional>

#include "engine/core/Event.h"
#include "game/audio/AudioComponent.h"

namespace game {

class AudioSlider : public AudioComponent {
 public:
  // Binds the engine slider on its own object, if there is one.
  void Awake() override;
  void OnEnable() override;

  // Subscribes to `valueChanged`, sets the slider's range to 0..1 through `setRange` and shows values
  // through `setValue`. Binding again replaces the earlier subscription.
  void Bind(engine::Event<float>& valueChanged, std::function<void(float)> setValue,
            std::function<void(float, float)> setRange);
  void OnValueChanged(float level);
  // What the slider should show: the group's level setting (0 without a manager or group).
  float CurrentValue() const;

 private:
  engine::Subscription subscription_;
  std::function<void(float)> setValue_;
};

}  // namespace game
