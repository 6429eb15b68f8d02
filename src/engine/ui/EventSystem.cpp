/*
 * Turns queued pointer, text and key input into calls on handler components. BeginFrame lets the
 * scripted feed go first, then ProcessPending lays the UI out and works through the queue in
 * order. Handle updates the pointer's entry in pointers_ and passes it to Down, Move or Up, which
 * hit-test, refresh the hover and keep the pressed and dragged objects that later events rely on.
 * Text and keys go to the selected object, which a press may have changed earlier in the same
 * batch.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInputDevice.h"
#include "engine/platform/Window.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/ScriptedPointerFeed.h"
#include "engine/ui/UISystem.h"

namespace engine {

EventSystem::EventSystem() : scripted_(std::make_unique<ScriptedPointerFeed>(*this)) {}
// Defined here, where ScriptedPointerFeed is a complete type, as the unique_ptr needs that to
// delete it.
EventSystem::~EventSystem() = default;

void EventSystem::BeginFrame(World& world) {
  // The input service polled its devices just before (it runs earlier in the frame).
  if (auto* input = world.FindService<Input>())
    if (auto* device = input->FindScripted())
      scripted_->Handle(device->DeliveredIn(world.time().frameCount()));
  ProcessPending(world);
}

void EventSystem::SceneUnloading(World&, const std::string&) {
  // Presses and hovers point into the old scene; the pointers themselves stay where they are.
  for (auto& [id, p] : pointers_) {
    // The state is dropped silently: no up, exit or end-drag handler is called for the old
    // objects.
    p.pointerPress.Reset();
    p.rawPointerPress.Reset();
    p.pointerDrag.Reset();
    p.pointerEnter.Reset();
    p.dragging = false;
    p.eligibleForClick = false;
  }
}

void EventSystem::Push(const PointerInput& input) {
  Queued q;
  q.kind = Queued::Kind::Pointer;
  q.pointer = input;
  queue_.push_back(std::move(q));
}

void EventSystem::TypeText(const std::string& utf8) {
  Queued q;
  q.kind = Queued::Kind::Text;
  q.text = utf8;
  queue_.push_back(std::move(q));
}

void EventSystem::PressKey(Key key) {
  Queued q;
  q.kind = Queued::Kind::Key;
  q.key = key;
  queue_.push_back(std::move(q));
}

void EventSystem::ProcessPending(World& world) {
  world_ = &world;
  if (queue_.empty()) {
    // Even without input the edited field may have been deactivated or lost the selection since
    // the last call.
    UpdateTextInput();
    return;
  }
  world.Service<UISystem>().Layout();
  std::vector<Queued> batch;
  // Handlers may queue more input while the batch runs. Swapping keeps the loop's vector
  // untouched, and what they add waits for the next call.
  batch.swap(queue_);
  for (auto& q : batch) {
    switch (q.kind) {
      case Queued::Kind::Pointer:
        Handle(world, q.pointer);
        break;
      case Queued::Kind::Text:
        // The selection is read per entry, so text queued after a press on an input field reaches
        // that field within the same batch.
        ExecuteOn<ITextInputHandler>(selected_.Get(), [&](ITextInputHandler& h) { h.OnTextInput(q.text); });
        break;
      case Queued::Kind::Key:
        ExecuteOn<ITextInputHandler>(selected_.Get(), [&](ITextInputHandler& h) { h.OnKey(q.key); });
        break;
    }
  }
  UpdateTextInput();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screen) {
  // Before the first ProcessPending no world has been remembered, so the current one is used.
  World* w = world_ ? world_ : World::Current();
  if (!w) return {};
  return w->Service<UISystem>().RaycastAll(screen);
}

RaycastResult EventSystem::Topmost(Vec2 screen) {
  auto hits = RaycastAll(screen);
  return hits.empty() ? RaycastResult{} : hits.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return false;
  return !RaycastAll(it->second.position).empty();
}

const PointerEventData* EventSystem::Pointer(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  if (selected_.Get() == object) return;
  GameObject* old = selected_.Get();
  // Stored before any handler runs, so OnDeselect already sees the new selection and may replace
  // it.
  selected_ = object;
  if (old) ExecuteOn<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  // The deselect handler may itself have moved the selection.
  if (object && selected_.Get() == object)
    ExecuteOn<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
  UpdateTextInput();
}

bool EventSystem::isEditingText() const {
  GameObject* s = selected_.Get();
  if (!s || !s->activeInHierarchy()) return false;
  for (auto& c : s->components())
    if (auto* h = dynamic_cast<ITextInputHandler*>(c.get()); h && c->isActiveAndEnabled() && h->IsEditing())
      return true;
  return false;
}

void EventSystem::UpdateTextInput() {
  const bool want = isEditingText();
  // The window is told only when the state flips, not on each frame.
  if (want == textInputOn_) return;
  textInputOn_ = want;
  World* w = world_ ? world_ : World::Current();
  if (auto* window = w ? w->FindService<Window>() : nullptr) window->SetTextInput(want);
}

void EventSystem::Handle(World&, const PointerInput& in) {
  PointerEventData& p = pointers_[in.pointerId];
  p.pointerId = in.pointerId;
  // A cancel carries no usable position: the last one is kept and the delta is zero.
  p.delta = in.kind == PointerInput::Kind::Cancel ? Vec2(0) : in.position - p.position;
  if (in.kind != PointerInput::Kind::Cancel) p.position = in.position;
  p.scrollDelta = Vec2(0);
  p.used = false;
  switch (in.kind) {
    case PointerInput::Kind::Down:
      if (p.pointerPress || p.rawPointerPress) Up(p, true);  // a lost release: finish the old press first
      Down(p);
      break;
    case PointerInput::Kind::Move:
      Move(p);
      break;
    case PointerInput::Kind::Up:
      // A release at a new place counts as a move first, which may begin or continue a drag.
      // Otherwise only the raycast is refreshed, because Up compares it with the press to decide
      // on a click.
      if (p.delta != Vec2(0))
        Move(p);
      else
        p.pointerCurrentRaycast = Topmost(p.position);
      Up(p, false);
      break;
    case PointerInput::Kind::Cancel:
      Up(p, true);
      break;
    case PointerInput::Kind::Scroll: {
      p.scrollDelta = in.scrollDelta;
      const RaycastResult hit = Topmost(p.position);
      p.pointerCurrentRaycast = hit;
      UpdateHover(p, hit.gameObject);
      ExecuteHierarchy<IScrollHandler>(hit.gameObject, [&](IScrollHandler& h) { h.OnScroll(p); });
      break;
    }
  }
  // Touches exist only while the finger is down.
  if (in.pointerId >= 0 && (in.kind == PointerInput::Kind::Up || in.kind == PointerInput::Kind::Cancel)) {
    // The exit handlers need the entry, so the hover is cleared before it is erased. Negative ids
    // keep their entry, and with it their last position.
    UpdateHover(p, nullptr);
    pointers_.erase(in.pointerId);
  }
}

namespace {
GameObject* ParentOf(GameObject* o) {
  return o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr;
}
bool IsSelfOrAncestor(GameObject* maybeAncestor, GameObject* o) {
  for (; o; o = ParentOf(o))
    if (o == maybeAncestor) return true;
  return false;
}
}  // namespace

void EventSystem::UpdateHover(PointerEventData& p, GameObject* over) {
  GameObject* old = p.pointerEnter.Get();
  if (old == over) return;
  // Only the objects the pointer really left or entered hear of it: not the ones both lie under.
  std::vector<GameObject*> left, entered;
  // Moving from one button to its neighbour in the same panel sends exit to the first and enter to
  // the second, and nothing to the panel. With nothing under the pointer, the whole old chain is
  // left.
  for (GameObject* o = old; o && !IsSelfOrAncestor(o, over); o = ParentOf(o)) left.push_back(o);
  for (GameObject* o = over; o && !IsSelfOrAncestor(o, old); o = ParentOf(o)) entered.push_back(o);
  // A handler may destroy objects further along the list, so they are held by Ref and looked up
  // again just before each call.
  std::vector<Ref<GameObject>> leftRefs(left.begin(), left.end()),
      enteredRefs(entered.begin(), entered.end());
  p.pointerEnter = over;
  for (auto& r : leftRefs)
    ExecuteOn<IPointerExitHandler>(r.Get(), [&](IPointerExitHandler& h) { h.OnPointerExit(p); });
  for (auto& r : enteredRefs)
    ExecuteOn<IPointerEnterHandler>(r.Get(), [&](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
}

void EventSystem::Down(PointerEventData& p) {
  const RaycastResult hit = Topmost(p.position);
  p.pointerCurrentRaycast = hit;
  p.pointerPressRaycast = hit;
  p.pressPosition = p.position;
  p.eligibleForClick = true;
  p.dragging = false;
  p.useDragThreshold = true;
  // A press is not a motion; for a pointer seen for the first time the difference from its initial
  // position would mean nothing.
  p.delta = Vec2(0);
  UpdateHover(p, hit.gameObject);
  GameObject* over = hit.gameObject;

  // The press moves the selection to the selectable under it, or clears it.
  GameObject* selectable = FindHandler<ISelectHandler>(over);
  if (selectable != selected_.Get()) SetSelectedGameObject(selectable);

  GameObject* press =
      ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
  // An object that handles clicks but not presses still has to be recorded, or Up would have
  // nothing to match the click against.
  if (!press) press = FindHandler<IPointerClickHandler>(over);
  p.pointerPress = press;
  p.rawPointerPress = over;
  p.clickCount = 1;
  GameObject* drag = FindHandler<IDragHandler>(over);
  p.pointerDrag = drag;
  if (drag)
    ExecuteOn<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::Move(PointerEventData& p) {
  const RaycastResult hit = Topmost(p.position);
  p.pointerCurrentRaycast = hit;
  UpdateHover(p, hit.gameObject);
  GameObject* drag = p.pointerDrag.Get();
  if (!drag || !p.rawPointerPress) return;
  if (!p.dragging) {
    const float moved = glm::length(p.position - p.pressPosition);
    // Measured in a straight line from the press: with a threshold of 10, a pointer 6 pixels away
    // waits and one 12 away begins the drag. A handler can clear useDragThreshold in
    // OnInitializePotentialDrag to start on the first real motion.
    if (p.useDragThreshold && moved < dragThreshold) return;
    if (moved <= 0 && p.delta == Vec2(0)) return;
    ExecuteOn<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
    p.dragging = true;
    // A drag taken by another object ends the press: no click follows.
    if (GameObject* press = p.pointerPress.Get(); press && press != drag) {
      ExecuteOn<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
      p.eligibleForClick = false;
      p.pointerPress.Reset();
      // Keeps the check at the top of Move passing for the rest of the drag, and lets Handle
      // notice a lost release now that pointerPress is empty.
      p.rawPointerPress = drag;
    }
  }
  // Looked up again because OnBeginDrag may have removed the object. The move that begins a drag
  // also delivers its first OnDrag.
  if (p.dragging && p.pointerDrag)
    ExecuteOn<IDragHandler>(p.pointerDrag.Get(), [&](IDragHandler& h) { h.OnDrag(p); });
}

// Handlers hear up, then click, then end drag. A cancelled press skips only the click, so controls
// still get their up and end-drag calls.
void EventSystem::Up(PointerEventData& p, bool cancelled) {
  GameObject* press = p.pointerPress.Get();
  if (press) ExecuteOn<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
  if (!cancelled && press && p.eligibleForClick) {
    // The click handler is searched upwards from what lies under the release, so pressing a
    // button's label and releasing on its background still clicks the button.
    GameObject* clickUnder = FindHandler<IPointerClickHandler>(p.pointerCurrentRaycast.gameObject);
    if (clickUnder == press)
      ExecuteOn<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
  }
  if (p.dragging && p.pointerDrag)
    ExecuteOn<IEndDragHandler>(p.pointerDrag.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
  p.dragging = false;
  p.eligibleForClick = false;
  p.pointerPress.Reset();
  p.rawPointerPress.Reset();
  p.pointerDrag.Reset();
}

}  // namespace engine
