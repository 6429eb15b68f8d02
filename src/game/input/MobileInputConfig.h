#pragma once
// The player-adjustable layout of one on-screen control: its position, scale and opacity, kept in the
// preferences store under saveKey + "_X", "_Y", "_SCALE" and "_ALPHA" and applied every time the
// control is enabled, in every scene that shows it (a layout saved on the layout screen is the one used
// in matches). In edit mode the player drags the control around and the layout manager's sliders
// scale and fade it; saving happens only in edit mode. Stored values are applied as they are, without
// the sliders' limits. Two controls with the same saveKey share one stored layout.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace game {

class MobileInputConfig : public engine::Component,
                          public engine::IPointerDownHandler,
                          public engine::IInitializePotentialDragHandler,
                          public engine::IBeginDragHandler,
                          public engine::IDragHandler,
                          public engine::IEndDragHandler {
 public:
  static constexpr const char* KEY_X = "_X";
  static constexpr const char* KEY_Y = "_Y";
  static constexpr const char* KEY_SCALE = "_SCALE";
  static constexpr const char* KEY_ALPHA = "_ALPHA";

  std::string saveKey = "_ANY_KEY_NAME_";
  engine::Vec2 defaultPosition{0, 0};
  float defaultScale = 1;
  float minScale = 0.1f;
  float maxScale = 2;
  float defaultAlpha = 1;
  float minAlpha = 0.1f;
  float maxAlpha = 1;
  bool isEditMode = false;
  bool autoSave = false;  // store the position when a drag ends

  engine::Event<engine::Vec3> onLoadPosition;
  engine::Event<float> onLoadScale;
  engine::Event<float> onLoadAlpha;
  engine::Event<> onSavePosition;
  engine::Event<> onSaveScale;
  engine::Event<> onSaveAlpha;

  engine::Vec2 lastMousePosition{0, 0};

  void VisitFields(engine::FieldVisitor& v) override;
  void OnEnable() override;

  std::string KeyX() const { return saveKey + KEY_X; }
  std::string KeyY() const { return saveKey + KEY_Y; }
  std::string KeyScale() const { return saveKey + KEY_SCALE; }
  std::string KeyAlpha() const { return saveKey + KEY_ALPHA; }

  // The element's anchored position, its uniform scale (read from x) and its group's opacity.
  engine::Vec2 CurrentPosition() const;
  void SetCurrentPosition(engine::Vec2 position);
  float CurrentScale() const;
  void SetCurrentScale(float scale);
  float CurrentAlpha();
  void SetCurrentAlpha(float alpha);
  // What the store holds, or the defaults.
  engine::Vec2 SavedPosition() const;
  float SavedScale() const;
  float SavedAlpha() const;

  void LoadPosition();
  void LoadScale();
  void LoadAlpha();
  // Only in edit mode: store the current value and flush the store.
  void SavePosition();
  void SaveScale();
  void SaveAlpha();
  // Only in edit mode: back to the default, not stored until saved.
  void ResetPosition();
  void ResetScale();
  void ResetAlpha();
  // Clamped to the slider ranges; also outside edit mode.
  void SetScale(float amount);
  void SetAlpha(float amount);

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 private:
  engine::RectTransform* Rect() const;
  engine::CanvasGroup* Group();

  engine::Ref<engine::CanvasGroup> group_;
  bool dragging_ = false;
};

}  // namespace game
