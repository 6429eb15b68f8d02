/*
 * Turns the events of the input devices into state for one frame. BeginFrame clears what belonged
 * to the last frame, polls the devices into one list, applies the events in order and then moves
 * the key axes, so keys pressed in this frame already count. Held keys, the pointer position and
 * the screen size carry over between frames, while edges, motion, wheel and text start afresh.
 * Touches live in slots that outlast the lift, and touches_ is a copy rebuilt from them. Named
 * axes and buttons read the same key and pointer state.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/input/ScriptedInputDevice.h"

namespace engine {

namespace {
// How strongly pointer motion (pixels) and wheel turns (notches) read on their axes.
constexpr float POINTER_SENSITIVITY = 0.1f;

float Sign(float v) {
  return v > 0 ? 1.f : (v < 0 ? -1.f : 0.f);
}
}  // namespace

Input::Input() {
  DefineDesktopBindings();
}
Input::~Input() = default;

// Ignores null and a device already held, which would otherwise be polled twice a frame.
void Input::AddDevice(std::shared_ptr<InputDevice> device) {
  if (!device) return;
  if (std::find(devices_.begin(), devices_.end(), device) == devices_.end())
    devices_.push_back(std::move(device));
}

void Input::RemoveDevice(const InputDevice* device) {
  std::erase_if(devices_, [device](const auto& d) { return d.get() == device; });
  // Letting go of the scripted device makes the next Scripted() call add a fresh one; otherwise it
  // would return a device that is no longer polled.
  if (scripted_.get() == device) scripted_.reset();
}

ScriptedInputDevice& Input::Scripted() {
  if (!scripted_) {
    scripted_ = std::make_shared<ScriptedInputDevice>();
    devices_.push_back(scripted_);
  }
  return *scripted_;
}

void Input::BeginFrame(World& world) {
  BeginStateFrame();
  pending_.clear();
  const int64_t frame = world.time().frameCount();
  // Loops over a copy, so a device that adds or removes devices while polled neither breaks the
  // loop nor is destroyed in mid-poll.
  for (auto& d : std::vector<std::shared_ptr<InputDevice>>(devices_)) d->Poll(frame, pending_);
  for (const auto& e : pending_) ApplyOne(e);
  pending_.clear();
  UpdateAxes(static_cast<float>(world.time().unscaledDeltaTime()));
}

void Input::BeginStateFrame() {
  down_.fill(false);
  up_.fill(false);
  mouseDelta_ = {0, 0};
  mouseScroll_ = {0, 0};
  inputString_.clear();
  // Fingers reported as lifted last frame are gone; the rest stand still until they move again.
  std::erase_if(touchSlots_, [](const TouchSlot& s) {
    return s.touch.phase == TouchPhase::Ended || s.touch.phase == TouchPhase::Canceled;
  });
  for (auto& s : touchSlots_) {
    s.touch.deltaPosition = {0, 0};
    // A tap begun and lifted in frame 10 reads Began in 10, takes its pending end here in 11 and
    // is erased in 12.
    if (s.endPending) {
      s.touch.phase = s.pendingPhase;
      s.endPending = false;
    } else {
      s.touch.phase = TouchPhase::Stationary;
    }
  }
  touches_.clear();
  for (auto& s : touchSlots_) touches_.push_back(s.touch);
}

void Input::Apply(const std::vector<InputEvent>& events) {
  for (const auto& e : events) ApplyOne(e);
}

void Input::ApplyOne(const InputEvent& e) {
  using T = InputEvent::Type;
  switch (e.type) {
    case T::KeyDown:
    case T::KeyUp:
      SetKey(e.key, e.type == T::KeyDown);
      break;
    case T::MouseMotion:
      mousePosition_ = e.position;
      mouseDelta_ += e.delta;
      break;
    case T::MouseWheel:
      mouseScroll_ += e.delta;
      break;
    case T::TouchDown: {
      if (TouchSlot* s = FindActiveTouch(e.touchId)) {
        // A finger we still hold touched again: the system lost its lift, so treat it as a move.
        s->touch.deltaPosition += e.position - s->touch.position;
        s->touch.position = e.position;
        if (s->touch.phase != TouchPhase::Began) s->touch.phase = TouchPhase::Moved;
        break;
      }
      TouchSlot slot;
      slot.deviceId = e.touchId;
      slot.touch.fingerId = FreeFingerId();
      slot.touch.position = e.position;
      slot.touch.phase = TouchPhase::Began;
      touchSlots_.push_back(slot);
      break;
    }
    case T::TouchMove:
      if (TouchSlot* s = FindActiveTouch(e.touchId)) {
        // Several moves in a frame add up: x going from 10 to 14 to 20 gives a delta of 4 + 6 =
        // 10.
        s->touch.deltaPosition += e.position - s->touch.position;
        s->touch.position = e.position;
        // A touch that began in this frame stays Began, or readers would miss its start.
        if (s->touch.phase != TouchPhase::Began) s->touch.phase = TouchPhase::Moved;
      }
      break;
    case T::TouchUp:
    case T::TouchCancel:
      if (TouchSlot* s = FindActiveTouch(e.touchId)) {
        const TouchPhase end = e.type == T::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
        // A cancel leaves the finger at its last position; only a lift brings a new one.
        if (e.type == T::TouchUp) {
          s->touch.deltaPosition += e.position - s->touch.position;
          s->touch.position = e.position;
        }
        // A slot holds one phase, so an end in the frame of the start has to wait for the next
        // BeginStateFrame.
        if (s->touch.phase == TouchPhase::Began) {
          s->endPending = true;
          s->pendingPhase = end;
        } else {
          s->touch.phase = end;
        }
      }
      break;
    case T::Text:
      inputString_ += e.text;
      break;
    case T::ScreenSize:
      screenSize_ = e.position;
      break;
    case T::FocusLost:
      ReleaseEverything();
      break;
  }
  touches_.clear();
  for (auto& s : touchSlots_) touches_.push_back(s.touch);
}

// Sets an edge only when the held state changes, so a repeated down or a lone up does nothing.
// Down and up in one frame set both edges and leave the key not held.
void Input::SetKey(KeyCode key, bool down) {
  if (!Valid(key)) return;
  const int i = static_cast<int>(key);
  if (down && !held_[i]) {
    held_[i] = true;
    down_[i] = true;
  } else if (!down && held_[i]) {
    held_[i] = false;
    up_[i] = true;
  }
}

void Input::ReleaseEverything() {
  // A key let go while another window had the focus never reports its release, so it would stick.
  for (int i = 1; i < KEY_CODE_COUNT; ++i) SetKey(static_cast<KeyCode>(i), false);
  for (auto& s : touchSlots_) {
    if (s.touch.phase == TouchPhase::Ended || s.touch.phase == TouchPhase::Canceled || s.endPending) continue;
    if (s.touch.phase == TouchPhase::Began) {
      s.endPending = true;
      s.pendingPhase = TouchPhase::Canceled;
    } else {
      s.touch.phase = TouchPhase::Canceled;
    }
  }
}

// Skips touches that have ended or are about to, so a device id used again in the same frame gets
// a slot of its own.
Input::TouchSlot* Input::FindActiveTouch(int64_t deviceId) {
  for (auto& s : touchSlots_)
    if (s.deviceId == deviceId && !s.endPending && s.touch.phase != TouchPhase::Ended &&
        s.touch.phase != TouchPhase::Canceled)
      return &s;
  return nullptr;
}

// Gives the lowest number no slot uses: with 0 and 2 taken it returns 1. A lifted finger keeps its
// number until its slot is erased.
int Input::FreeFingerId() const {
  for (int id = 0;; ++id) {
    bool used = false;
    for (const auto& s : touchSlots_) used = used || s.touch.fingerId == id;
    if (!used) return id;
  }
}

bool Input::GetKey(KeyCode key) const {
  return Valid(key) && held_[static_cast<int>(key)];
}
bool Input::GetKeyDown(KeyCode key) const {
  return Valid(key) && down_[static_cast<int>(key)];
}
bool Input::GetKeyUp(KeyCode key) const {
  return Valid(key) && up_[static_cast<int>(key)];
}
bool Input::anyKey() const {
  return std::find(held_.begin(), held_.end(), true) != held_.end();
}
bool Input::anyKeyDown() const {
  return std::find(down_.begin(), down_.end(), true) != down_.end();
}

// ------------------------------------------------------------------------------- named bindings

void Input::DefineAxis(AxisDefinition axis) {
  // The name is copied first because the right side of the assignment, which moves the axis away,
  // is evaluated before the map index. A redefined axis starts again from 0.
  std::string name = axis.name;
  axes_[name] = AxisState{std::move(axis), 0.f};
}

void Input::DefineButton(std::string name, std::vector<KeyCode> keys) {
  buttons_[std::move(name)] = std::move(keys);
}

void Input::ClearBindings() {
  axes_.clear();
  buttons_.clear();
}

// Replaces bindings of the same names and leaves others in place.
void Input::DefineDesktopBindings() {
  using K = KeyCode;
  using S = AxisDefinition::Source;
  DefineAxis({"Horizontal", S::Keys, {K::D, K::RightArrow}, {K::A, K::LeftArrow}});
  DefineAxis({"Vertical", S::Keys, {K::W, K::UpArrow}, {K::S, K::DownArrow}});
  DefineAxis({"Mouse X", S::MouseX, {}, {}, 0.f, POINTER_SENSITIVITY, 0.f, false});
  DefineAxis({"Mouse Y", S::MouseY, {}, {}, 0.f, POINTER_SENSITIVITY, 0.f, false});
  DefineAxis({"Mouse ScrollWheel", S::MouseWheel, {}, {}, 0.f, POINTER_SENSITIVITY, 0.f, false});
  DefineButton("Fire1", {K::Mouse0});
  DefineButton("Jump", {K::Space});
  DefineButton("Dash", {K::LeftShift});
  DefineButton("Reload", {K::R});
}

bool Input::HasAxis(std::string_view name) const {
  return axes_.find(name) != axes_.end();
}
bool Input::HasButton(std::string_view name) const {
  return buttons_.find(name) != buttons_.end();
}

// Each side counts once however many of its keys are held: D with RightArrow gives 1, D with A
// gives 0.
float Input::RawKeyAxis(const AxisDefinition& def) const {
  float v = 0;
  for (KeyCode k : def.positive)
    if (GetKey(k)) {
      v += 1;
      break;
    }
  for (KeyCode k : def.negative)
    if (GetKey(k)) {
      v -= 1;
      break;
    }
  return def.invert ? -v : v;
}

float Input::PointerAxis(const AxisDefinition& def) const {
  float v = 0;
  switch (def.source) {
    case AxisDefinition::Source::MouseX:
      v = mouseDelta_.x;
      break;
    case AxisDefinition::Source::MouseY:
      v = mouseDelta_.y;
      break;
    case AxisDefinition::Source::MouseWheel:
      v = mouseScroll_.y;
      break;
    case AxisDefinition::Source::Keys:
      break;
  }
  // No frame time here, as the delta is already a whole frame's movement: 20 pixels at 0.1 read as
  // 2.
  v *= def.sensitivity;
  return def.invert ? -v : v;
}

void Input::UpdateAxes(float dt) {
  for (auto& [name, axis] : axes_) {
    const AxisDefinition& def = axis.def;
    if (def.source != AxisDefinition::Source::Keys) continue;
    const float target = RawKeyAxis(def);
    float& v = axis.value;
    if (target != 0) {
      // With v at 0.8 and target -1, snap restarts from 0, so at sensitivity 3 and a dt of 0.1 the
      // axis becomes -0.3 instead of 0.5.
      if (def.snap && v != 0 && Sign(v) != Sign(target)) v = 0;
      v = MoveTowards(v, target, def.sensitivity * dt);
    } else {
      // Opposite keys held together also give target 0 and so fall back by gravity.
      v = MoveTowards(v, 0.f, def.gravity * dt);
    }
  }
}

float Input::GetAxis(std::string_view name) const {
  auto it = axes_.find(name);
  if (it == axes_.end()) return 0;
  const AxisDefinition& def = it->second.def;
  if (def.source != AxisDefinition::Source::Keys) return PointerAxis(def);
  const float v = it->second.value;
  // The dead zone only hides small values from the reader; the stored value is left as it is.
  return std::fabs(v) < def.dead ? 0.f : v;
}

float Input::GetAxisRaw(std::string_view name) const {
  auto it = axes_.find(name);
  if (it == axes_.end()) return 0;
  const AxisDefinition& def = it->second.def;
  return def.source == AxisDefinition::Source::Keys ? RawKeyAxis(def) : PointerAxis(def);
}

bool Input::GetButton(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [this](KeyCode k) { return GetKey(k); });
}

// Looks at each key's own edge, so pressing a second key of the button while the first is held
// reads as down again. GetButtonUp likewise reports one key's release while another is still held.
bool Input::GetButtonDown(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [this](KeyCode k) { return GetKeyDown(k); });
}

bool Input::GetButtonUp(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [this](KeyCode k) { return GetKeyUp(k); });
}

}  // namespace engine
