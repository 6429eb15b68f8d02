#pragma once
// The on-screen stick. A finger pressed on it moves the knob within movementRange pixels of where the
// drag started and writes the named axes: in Default mode the offset over the range (each part in
// -1..1, the vector at most 1 long), in SwipeArea mode the finger's movement of this frame (a value
// only in the frame of the movement). Optional buttons are held for as long as the stick is touched.
// Releasing, or disabling the control, writes (0, 0) and lets the buttons go.
//
// One finger drives it at a time: a second finger on a stick already held is ignored, its movement and
// its lifting too. The ids of the fingers holding a stick are kept in JoystickTouches, so the swipe and
// pinch areas leave those fingers alone. While its layout is being edited the stick does not react.
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"
#include "game/input/IMobileInputArea.h"

namespace engine {
class World;
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace game {

class MobileInputConfig;

// What a stick writes: its offset (Default) or the finger's movement of the frame (SwipeArea).
ARENA_ENUM(EMode, Default, SwipeArea)

class MobileMovementJoystick : public engine::Component,
                               public IMobileInputArea,
                               public engine::IPointerDownHandler,
                               public engine::IPointerUpHandler,
                               public engine::IInitializePotentialDragHandler,
                               public engine::IDragHandler {
 public:
  int movementRange = 150;  // pixels
  bool fixControllerPosition = false;
  bool useAxisX = true;
  bool useAxisY = true;
  std::string axisXName = "Horizontal";
  std::string axisYName = "Vertical";
  EMode mode = EMode::Default;
  bool interactable = true;
  bool setAsLastSiblingOnDrag = false;
  bool hideWhileIdle = false;
  float axisXScale = 1;
  float axisYScale = 1;
  float xSensitivity = 1;
  float ySensitivity = 1;
  bool useButtons = false;
  std::vector<std::string> buttonKeyNames;
  engine::Ref<engine::RectTransform> controllerBackground;  // the ring
  engine::Ref<engine::RectTransform> controllerHandler;     // the knob
  float backgroundAlphaWhileIdling = 1;
  float backgroundAlphaWhileMoving = 1;
  float handlerAlphaWhileIdling = 1;
  float handlerAlphaWhileMoving = 1;

  engine::Event<> onPointerDown;
  engine::Event<> onPointerUp;

  bool Interactable() const { return interactable; }
  void SetInteractable(bool value) { interactable = value; }
  bool SetAsLastSiblingOnDrag() const { return setAsLastSiblingOnDrag; }
  bool HideWhileIdle() const { return hideWhileIdle; }
  void SetHideWhileIdle(bool value);

  bool IsDragging() const { return isDragging_; }
  engine::Vec2 CurrentPosition() const { return currentPosition_; }

  // The fingers (pointer ids) that hold any stick of the runtime.
  static std::set<int>& JoystickTouches(engine::World& world);

  void VisitFields(engine::FieldVisitor& v) override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

  void UpdateVirtualAxes(engine::Vec2 value);

 private:
  bool Editing() const;
  void IdleLook();
  void DraggingLook();
  void Release();

  engine::Ref<engine::CanvasGroup> group_;
  engine::Ref<engine::CanvasGroup> backgroundGroup_;
  engine::Ref<engine::CanvasGroup> handlerGroup_;
  engine::Ref<MobileInputConfig> config_;
  engine::Subscription loadAlpha_;
  bool started_ = false;
  bool isDragging_ = false;
  int dragPointer_ = 0;
  engine::Vec2 currentPosition_{0, 0};
  engine::Vec3 backgroundOffset_{0, 0, 0};
  engine::Vec3 defaultControllerLocalPosition_{0, 0, 0};
  engine::Vec2 startDragPosition_{0, 0};
  engine::Vec2 startDragLocalPosition_{0, 0};
  int defaultSiblingIndex_ = 0;
  float defaultCanvasGroupAlpha_ = 1;
  bool swipping_ = false;
};

}  // namespace game
