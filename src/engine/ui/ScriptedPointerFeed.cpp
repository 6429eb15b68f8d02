/*
 * Translates each scripted input event into one window event and passes it to feed_, or drops it
 * when the UI has no use for it. Two pieces of state fill in what an event lacks: the last mouse
 * position, used for buttons and the wheel, and the map from touch ids to finger indices. A touch
 * must therefore begin with TouchDown before its moves and its end count.
 */
#include "engine/ui/ScriptedPointerFeed.h"

#include "engine/platform/Window.h"

namespace engine {

namespace {

// The keys the window itself reports by name; any other key means nothing to the UI.
Key EditingKey(KeyCode k) {
  switch (k) {
    case KeyCode::Backspace:
      return Key::Backspace;
    case KeyCode::Delete:
      return Key::Delete;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
      return Key::Return;
    case KeyCode::Escape:
      return Key::Escape;
    case KeyCode::Tab:
      return Key::Tab;
    case KeyCode::LeftArrow:
      return Key::Left;
    case KeyCode::RightArrow:
      return Key::Right;
    case KeyCode::UpArrow:
      return Key::Up;
    case KeyCode::DownArrow:
      return Key::Down;
    case KeyCode::Home:
      return Key::Home;
    case KeyCode::End:
      return Key::End;
    case KeyCode::Space:
      return Key::Space;
    case KeyCode::F11:
      return Key::F11;
    default:
      return Key::Unknown;
  }
}

// Relies on the mouse key codes following one another from Mouse0: the code after it gives 1,
// while the fourth button and every other key outside the three give -1.
int MouseButtonOf(KeyCode k) {
  const int b = static_cast<int>(k) - static_cast<int>(KeyCode::Mouse0);
  return b >= 0 && b < 3 ? b : -1;  // the window reports left, right and middle only
}

}  // namespace

// Looks up the finger of a touch, and gives out a new one only when claim is set; otherwise an
// unknown touch yields -1. A second TouchDown with the same id keeps its index.
int ScriptedPointerFeed::FingerOf(int64_t touchId, bool claim) {
  if (auto it = fingers_.find(touchId); it != fingers_.end()) return it->second;
  if (!claim) return -1;
  auto taken = [this](int i) {
    for (auto& [id, finger] : fingers_)
      if (finger == i) return true;
    return false;
  };
  // The lowest free index is reused: with touches 70 and 71 on fingers 0 and 1, lifting 70 lets
  // touch 72 become finger 0.
  int index = 0;
  while (taken(index)) ++index;
  fingers_[touchId] = index;
  return index;
}

void ScriptedPointerFeed::Handle(const InputEvent& e) {
  using T = InputEvent::Type;
  using K = WindowEvent::Kind;
  WindowEvent w;
  switch (e.type) {
    case T::KeyDown:
    case T::KeyUp: {
      const bool down = e.type == T::KeyDown;
      if (const int button = MouseButtonOf(e.key); button >= 0) {
        w.kind = down ? K::MouseDown : K::MouseUp;
        w.button = button;
        // The position comes from the last motion, so a script must move the mouse before it
        // presses.
        w.position = mouse_;
      } else {
        if (!down) return;  // the UI reacts to presses of editing keys only
        w.kind = K::KeyDown;
        w.key = EditingKey(e.key);
        if (w.key == Key::Unknown) return;
      }
      break;
    }
    case T::MouseMotion:
      mouse_ = e.position;
      w.kind = K::MouseMove;
      w.position = e.position;
      w.delta = e.delta;
      break;
    case T::MouseWheel:
      w.kind = K::MouseWheel;
      w.position = mouse_;
      w.delta = e.delta;
      break;
    case T::TouchDown:
      w.kind = K::TouchDown;
      w.fingerIndex = FingerOf(e.touchId, true);
      w.position = e.position;
      break;
    case T::TouchMove:
    case T::TouchUp:
    case T::TouchCancel: {
      const int finger = FingerOf(e.touchId, false);
      if (finger < 0) return;  // a finger that never touched
      // Frees the index for the next touch; the local copy still names the finger in the event
      // sent below.
      if (e.type != T::TouchMove) fingers_.erase(e.touchId);
      // A finger the system took away presses nothing.
      if (e.type == T::TouchCancel) return feed_.Cancel(finger);
      w.kind = e.type == T::TouchMove ? K::TouchMove : K::TouchUp;
      w.fingerIndex = finger;
      w.position = e.position;
      break;
    }
    case T::Text:
      w.kind = K::TextInput;
      w.text = e.text;
      break;
    case T::FocusLost:
      w.kind = K::FocusLost;
      // Touches held at this moment are forgotten, so their later moves and releases are dropped
      // until a new TouchDown.
      fingers_.clear();
      break;
    case T::ScreenSize:
      return;
  }
  feed_.Handle(w);
}

}  // namespace engine
