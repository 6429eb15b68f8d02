#pragma once
// Pointer input for the UI and the handler interfaces widgets implement.
//
// PointerInput is how pointers reach the event system: each event names a pointer id (touches use
// their finger index 0, 1, ...; the mouse buttons -1 left, -2 right, -3 middle), a screen position in
// pixels from the bottom-left corner, and what happened. The window run feeds it from the platform's
// events, tests push events directly. Events are handled in order at the start of the next frame.
//
// A handler runs on the object the pointer hit or on the nearest ancestor that implements it; every
// enabled component of that object implementing the interface is called, in component order.
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/platform/Window.h"

namespace engine {

class GameObject;
class Graphic;

struct PointerInput {
  enum class Kind { Down, Move, Up, Scroll, Cancel };
  Kind kind = Kind::Move;
  int pointerId = -1;
  Vec2 position{0, 0};
  Vec2 scrollDelta{0, 0};  // Scroll: wheel steps (y > 0 away from the player)

  static PointerInput Down(int id, Vec2 p) { return {Kind::Down, id, p, {0, 0}}; }
  static PointerInput Move(int id, Vec2 p) { return {Kind::Move, id, p, {0, 0}}; }
  static PointerInput Up(int id, Vec2 p) { return {Kind::Up, id, p, {0, 0}}; }
  static PointerInput Scroll(int id, Vec2 p, Vec2 delta) { return {Kind::Scroll, id, p, delta}; }
  static PointerInput Cancel(int id) { return {Kind::Cancel, id, {0, 0}, {0, 0}}; }
};

// One element found under a point.
struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  int sortingOrder = 0;  // of its canvas
  int depth = 0;         // drawing order within the canvases: higher is drawn later, on top
};

// What a handler is told about the pointer.
struct PointerEventData {
  int pointerId = -1;
  Vec2 position{0, 0};
  Vec2 delta{0, 0};  // movement since the previous event of this pointer
  Vec2 pressPosition{0, 0};
  Vec2 scrollDelta{0, 0};
  bool dragging = false;
  // A drag handler may clear this when told of a potential drag, so that its drag starts with the
  // first movement (sliders, joysticks) instead of after the threshold.
  bool useDragThreshold = true;
  bool eligibleForClick = false;
  int clickCount = 0;
  RaycastResult pointerCurrentRaycast;  // what lies under the pointer now
  RaycastResult pointerPressRaycast;    // what lay under it when it went down
  Ref<GameObject> pointerEnter;         // the object the pointer is over
  Ref<GameObject> pointerPress;         // the object that took the press
  Ref<GameObject> rawPointerPress;      // the object hit by the press, handler or not
  Ref<GameObject> pointerDrag;          // the object being dragged
  bool used = false;

  // Mouse button of a mouse pointer (0 left, 1 right, 2 middle), -1 for touches.
  int button() const { return pointerId < 0 ? -pointerId - 1 : -1; }
};

class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
// Press and release on the same handler without a drag in between.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
// When a drag handler is found under a press, before any movement.
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
// Once the pointer has moved past the drag threshold while pressed.
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
// Selection moves to the selectable a press lands on (and away from the old one).
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};
// Typing reaches the selected object.
class ITextInputHandler {
 public:
  virtual ~ITextInputHandler() = default;
  virtual void OnTextInput(const std::string& utf8) = 0;
  virtual void OnKey(Key key) = 0;
  // True while it takes typing (an input field being edited).
  virtual bool IsEditing() const = 0;
};

}  // namespace engine
