/*
 * Moves one control's layout between the preferences store and the live element. Loading reads a
 * stored value or its default, applies it and then raises the matching event; saving goes the
 * other way and flushes the store before its event. The drag handlers move the element directly,
 * and the moved position reaches the store only through SavePosition, either called from outside
 * or at the end of a drag with autoSave. isEditMode guards saving, resetting, selecting and
 * dragging, but not loading or the clamped setters.
 */
#include "game/input/MobileInputConfig.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/input/MobileInputConfigManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(MobileInputConfig);

void MobileInputConfig::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, saveKey);
  ARENA_FIELD(v, defaultPosition);
  ARENA_FIELD(v, defaultScale);
  ARENA_FIELD(v, minScale);
  ARENA_FIELD(v, maxScale);
  ARENA_FIELD(v, defaultAlpha);
  ARENA_FIELD(v, minAlpha);
  ARENA_FIELD(v, maxAlpha);
  ARENA_FIELD(v, isEditMode);
  ARENA_FIELD(v, autoSave);
}

void MobileInputConfig::OnEnable() {
  LoadPosition();
  LoadScale();
  LoadAlpha();
}

engine::RectTransform* MobileInputConfig::Rect() const {
  return GetComponent<engine::RectTransform>();
}

// Finds or adds the group on first use and keeps a reference, looking again if that reference is
// empty. This is why CurrentAlpha is not const: reading the opacity can add a component.
engine::CanvasGroup* MobileInputConfig::Group() {
  if (!group_) {
    auto* group = GetComponent<engine::CanvasGroup>();
    if (!group) group = gameObject().AddComponent<engine::CanvasGroup>();
    group_ = group;
  }
  return group_.Get();
}

engine::Vec2 MobileInputConfig::CurrentPosition() const {
  const engine::RectTransform* rect = Rect();
  // Without a RectTransform the local x and y stand in, and SetCurrentPosition makes the same
  // choice, so a saved position is applied to the same property it was read from.
  return rect ? rect->anchoredPosition : engine::Vec2(transform().localPosition());
}

void MobileInputConfig::SetCurrentPosition(engine::Vec2 position) {
  if (engine::RectTransform* rect = Rect())
    rect->anchoredPosition = position;
  else
    transform().SetLocalPosition({position.x, position.y, transform().localPosition().z});
}

float MobileInputConfig::CurrentScale() const {
  return transform().localScale().x;
}

void MobileInputConfig::SetCurrentScale(float scale) {
  // All three axes get the same value, which lets CurrentScale read x alone.
  transform().SetLocalScale({scale, scale, scale});
}

float MobileInputConfig::CurrentAlpha() {
  engine::CanvasGroup* group = Group();
  return group ? group->alpha : 1.f;
}

void MobileInputConfig::SetCurrentAlpha(float alpha) {
  if (engine::CanvasGroup* group = Group()) group->alpha = alpha;
}

namespace {

// A damaged store could hold a value that is not a number, which would put the control nowhere.
float StoredFloat(engine::World& world, const std::string& key, float defaultValue) {
  const float value = world.Service<engine::Preferences>().GetFloat(key, defaultValue);
  // Infinities are turned down as well as NaN. Only the returned value is replaced; the store
  // keeps its entry until the next save.
  if (std::isfinite(value)) return value;
  engine::Log::Warning("[MobileInputConfig] stored {} is not a number; using {}", key, defaultValue);
  return defaultValue;
}

}  // namespace

engine::Vec2 MobileInputConfig::SavedPosition() const {
  return {StoredFloat(world(), KeyX(), defaultPosition.x), StoredFloat(world(), KeyY(), defaultPosition.y)};
}

float MobileInputConfig::SavedScale() const {
  return StoredFloat(world(), KeyScale(), defaultScale);
}

float MobileInputConfig::SavedAlpha() const {
  return StoredFloat(world(), KeyAlpha(), defaultAlpha);
}

void MobileInputConfig::LoadPosition() {
  const engine::Vec2 p = SavedPosition();
  SetCurrentPosition(p);
  // Raised after the position is applied, so a listener that reads CurrentPosition sees the loaded
  // value. The scale and opacity loads keep the same order.
  onLoadPosition.Raise({p.x, p.y, 0});
}

void MobileInputConfig::LoadScale() {
  const float s = SavedScale();
  SetCurrentScale(s);
  onLoadScale.Raise(s);
}

void MobileInputConfig::LoadAlpha() {
  const float a = SavedAlpha();
  SetCurrentAlpha(a);
  onLoadAlpha.Raise(a);
}

void MobileInputConfig::SavePosition() {
  if (!isEditMode) return;
  auto& prefs = world().Service<engine::Preferences>();
  const engine::Vec2 p = CurrentPosition();
  prefs.SetFloat(KeyX(), p.x);
  prefs.SetFloat(KeyY(), p.y);
  // One flush after both coordinates, so x and y are written out together.
  prefs.Save();
  onSavePosition.Raise();
}

void MobileInputConfig::SaveScale() {
  if (!isEditMode) return;
  auto& prefs = world().Service<engine::Preferences>();
  prefs.SetFloat(KeyScale(), CurrentScale());
  prefs.Save();
  onSaveScale.Raise();
}

void MobileInputConfig::SaveAlpha() {
  if (!isEditMode) return;
  auto& prefs = world().Service<engine::Preferences>();
  prefs.SetFloat(KeyAlpha(), CurrentAlpha());
  prefs.Save();
  onSaveAlpha.Raise();
}

void MobileInputConfig::ResetPosition() {
  if (isEditMode) SetCurrentPosition(defaultPosition);
}

void MobileInputConfig::ResetScale() {
  if (isEditMode) SetCurrentScale(defaultScale);
}

void MobileInputConfig::ResetAlpha() {
  if (isEditMode) SetCurrentAlpha(defaultAlpha);
}

void MobileInputConfig::SetScale(float amount) {
  // With the default range of 0.1 to 2, an amount of 2.5 gives 2 and 0 gives 0.1, so the control
  // cannot shrink to nothing.
  SetCurrentScale(engine::Clamp(amount, minScale, maxScale));
}

void MobileInputConfig::SetAlpha(float amount) {
  SetCurrentAlpha(engine::Clamp(amount, minAlpha, maxAlpha));
}

void MobileInputConfig::OnPointerDown(engine::PointerEventData&) {
  if (!isEditMode) return;
  // Without a layout manager in the world the touch selects nothing, but the control can still be
  // dragged.
  if (auto* manager = world().FindObjectOfType<MobileInputConfigManager>()) manager->SelectMobileInput(this);
}

void MobileInputConfig::OnInitializePotentialDrag(engine::PointerEventData& e) {
  // A control being placed follows the finger from its first movement.
  if (isEditMode) e.useDragThreshold = false;
}

void MobileInputConfig::OnBeginDrag(engine::PointerEventData& e) {
  dragging_ = isEditMode;
  if (!dragging_) return;
  // From where the finger went down, so the movement before the drag was recognised is not lost.
  lastMousePosition = e.pressPosition;
}

void MobileInputConfig::OnDrag(engine::PointerEventData& e) {
  // Both flags are needed: edit mode may be switched off in the middle of a drag, or switched on
  // after a drag began without it.
  if (!isEditMode || !dragging_) return;
  const engine::Vec2 moved = e.position - lastMousePosition;
  transform().SetPosition(transform().position() + engine::Vec3(moved.x, moved.y, 0));
  // Each event adds only the movement since the last one. Pressed at (100, 100) and dragged to
  // (112, 105), the control moves by (12, 5); a next event at (115, 105) adds (3, 0). Without this
  // update the first 12 would be added again.
  lastMousePosition = e.position;
}

void MobileInputConfig::OnEndDrag(engine::PointerEventData&) {
  // Copied before the flag is cleared, so that only a drag begun in edit mode can lead to a save.
  const bool wasDragging = dragging_;
  dragging_ = false;
  if (isEditMode && wasDragging && autoSave) SavePosition();
}

}  // namespace game
