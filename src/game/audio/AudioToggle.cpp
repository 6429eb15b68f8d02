/*
 * Keeps a toggle and the switch of one volume group in step through AudioManager. User changes go
 * out through OnValueChanged, while the stored state comes back through setIsOn_ when binding on
 * an enabled component and at each enabling.
 */
#include "game/audio/AudioToggle.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Toggle.h"
#include "game/audio/AudioManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(AudioToggle);

void AudioToggle::Bind(engine::Event<bool>& valueChanged, std::function<void(bool)> setIsOn) {
  subscription_ = valueChanged.Subscribe([this](bool isOn) { OnValueChanged(isOn); });
  setIsOn_ = std::move(setIsOn);
  if (isActiveAndEnabled() && setIsOn_) setIsOn_(CurrentValue());
}

void AudioToggle::Awake() {
  if (auto* toggle = GetComponent<engine::Toggle>()) {
    engine::Ref<engine::Toggle> ref(toggle);
    // The lambda holds a Ref and asks it at each call, so a toggle that no longer exists is
    // skipped.
    Bind(toggle->onValueChanged, [ref](bool isOn) {
      if (engine::Toggle* t = ref.Get()) t->SetIsOnWithoutNotify(isOn);
    });
  }
}

void AudioToggle::OnEnable() {
  // Empty until Bind has run, as on an object without a toggle.
  if (setIsOn_) setIsOn_(CurrentValue());
}

void AudioToggle::OnValueChanged(bool isOn) {
  if (auto* m = AudioManager::Singleton()) m->SetVolumeIsOn(SettingId(), isOn);
}

bool AudioToggle::CurrentValue() const {
  const auto* m = AudioManager::Singleton();
  return m && m->GetVolumeIsOn(SettingId());
}

}  // namespace game
