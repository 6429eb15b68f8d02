/*
 * Keeps a slider and the level setting of one volume group in step through AudioManager. Awake
 * hands the slider's event and two setters to Bind; after that, changes flow out through
 * OnValueChanged, and the stored level flows back through setValue_ at binding and at each
 * enabling.
 */
#include "game/audio/AudioSlider.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Slider.h"
#include "game/audio/AudioManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(AudioSlider);

void AudioSlider::Bind(engine::Event<float>& valueChanged, std::function<void(float)> setValue,
                       std::function<void(float, float)> setRange) {
  // The range comes before the new subscription, so a change event raised by setting it does not
  // reach the new handler.
  if (setRange) setRange(0.f, 1.f);
  subscription_ = valueChanged.Subscribe([this](float level) { OnValueChanged(level); });
  setValue_ = std::move(setValue);
  // A component that is not enabled yet skips this; OnEnable shows the value later.
  if (isActiveAndEnabled() && setValue_) setValue_(CurrentValue());
}

void AudioSlider::Awake() {
  if (auto* slider = GetComponent<engine::Slider>()) {
    engine::Ref<engine::Slider> ref(slider);
    Bind(
        slider->onValueChanged,
        [ref](float level) {
          // Setting without notifying keeps a shown value from coming back as a user change and
          // being saved again.
          if (engine::Slider* s = ref.Get()) s->SetValueWithoutNotify(level);
        },
        [ref](float min, float max) {
          if (engine::Slider* s = ref.Get()) s->SetRange(min, max);
        });
  }
}

void AudioSlider::OnEnable() {
  if (setValue_) setValue_(CurrentValue());
}

void AudioSlider::OnValueChanged(float level) {
  if (auto* m = AudioManager::Singleton()) m->SetVolumeLevelSetting(SettingId(), level);
}

float AudioSlider::CurrentValue() const {
  const auto* m = AudioManager::Singleton();
  return m ? m->GetVolumeLevelSetting(SettingId()) : 0.f;
}

}  // namespace game
