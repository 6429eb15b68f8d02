/*
 * Switches a control on and off and keeps at most one toggle of a group on as they change. A click
 * or setter ends in Toggle::Set, which stores the state, has the group switch the others off,
 * shows the mark and then raises the event. Toggles join their group when enabled and leave it
 * when disabled.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Graphic.h"

namespace engine {

ARENA_REGISTER_COMPONENT(Toggle);
ARENA_REGISTER_COMPONENT(ToggleGroup);

void Toggle::VisitFields(FieldVisitor& v) {
  Selectable::VisitFields(v);
  ARENA_FIELD(v, isOn);
  ARENA_FIELD(v, graphic);
  ARENA_FIELD(v, group);
}

void Toggle::Awake() {
  Selectable::Awake();
  ShowGraphic();
}

void Toggle::OnEnable() {
  if (ToggleGroup* g = group.Get()) {
    g->Register(this);
    // If several toggles start on, the one enabled last stays on.
    if (isOn) g->NotifyToggleOn(this);
  }
  ShowGraphic();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // The group holds plain pointers, so a toggle must leave before it goes away.
  if (ToggleGroup* g = group.Get()) g->Unregister(this);
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button() > 0 || !IsInteractable()) return;
  // In a group that must keep one toggle on, clicking the one that is on does nothing.
  if (isOn && group && !group->allowSwitchOff) return;
  SetIsOn(!isOn);
}

void Toggle::SetIsOn(bool on) {
  Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
  Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
  // Without this, each toggle already off would raise its event whenever another is switched on.
  if (on == isOn) return;
  isOn = on;
  if (on)
    if (ToggleGroup* g = group.Get()) g->NotifyToggleOn(this);
  ShowGraphic();
  if (notify) onValueChanged.Raise(isOn);
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn);
}

void ToggleGroup::VisitFields(FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, allowSwitchOff);
}

void ToggleGroup::Register(Toggle* t) {
  if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  std::erase(toggles_, t);
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
  // Walks a copy, because listeners called by SetIsOn may enable or disable toggles and so change
  // toggles_.
  for (Toggle* t : std::vector<Toggle*>(toggles_))
    if (t != on) t->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
  return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn; });
}

}  // namespace engine
