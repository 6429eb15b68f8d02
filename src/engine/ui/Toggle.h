#pragma once
// An on/off switch: a click flips `isOn`, shows its check graphic while on and raises onValueChanged.
// Toggles of one group are exclusive: turning one on turns the others off.
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  bool isOn = true;
  Ref<Graphic> graphic;  // the check mark
  Ref<ToggleGroup> group;
  Event<bool> onValueChanged;

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPointerClick(PointerEventData& e) override;

  // Raises onValueChanged when the value changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

 private:
  void Set(bool on, bool notify);
  void ShowGraphic();
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  void VisitFields(FieldVisitor& v) override;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  // Turns every other toggle of the group off.
  void NotifyToggleOn(Toggle* on);
  bool AnyTogglesOn() const;
  const std::vector<Toggle*>& toggles() const { return toggles_; }

 private:
  std::vector<Toggle*> toggles_;
};

}  // namespace engine
