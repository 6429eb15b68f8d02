#pragma once
// The runtime's input: world.Service<engine::Input>(). It polls its devices at the start of every frame
// (before fixed steps and Update) and answers for the whole frame: held keys, the keys that went down or
// up in this frame, the pointer, the wheel, the touches, and named axes and buttons over them.
//
// A new Input has the desktop bindings (see DefineDesktopBindings) and no device; the window run adds
// an SdlInputDevice, tests and bots a ScriptedInputDevice (Scripted()). Names that are not defined read
// as 0 or false.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/InputDevice.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

class ScriptedInputDevice;

// A named axis. Key axes move towards -1, 0 or 1 as keys are held (sensitivity units per second) and
// fall back to 0 when released (gravity units per second); with snap a reversal jumps through 0 first.
// Pointer and wheel axes are the frame's movement times the sensitivity, the same smoothed or raw.
struct AxisDefinition {
  enum class Source { Keys, MouseX, MouseY, MouseWheel };
  std::string name;
  Source source = Source::Keys;
  std::vector<KeyCode> positive;
  std::vector<KeyCode> negative;
  float gravity = 3.f;
  float sensitivity = 3.f;
  float dead = 0.001f;
  bool snap = true;
  bool invert = false;
};

class Input : public WorldSystem {
 public:
  Input();
  ~Input() override;

  // Early, so every later system and hook of the frame sees this frame's input.
  int Order() const override { return -100; }
  void BeginFrame(World& world) override;

  // Devices. The Input keeps a share of each; remove one before dropping it to stop its events.
  void AddDevice(std::shared_ptr<InputDevice> device);
  void RemoveDevice(const InputDevice* device);
  // The runtime's scripted device, added on first use.
  ScriptedInputDevice& Scripted();
  // The scripted device if it has been added, else nullptr.
  ScriptedInputDevice* FindScripted() const { return scripted_.get(); }

  // Keys and mouse buttons (KeyCode::Mouse0...).
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool GetMouseButton(int button) const { return GetKey(MouseButtonKey(button)); }
  bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseButtonKey(button)); }
  bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseButtonKey(button)); }
  bool anyKey() const;
  bool anyKeyDown() const;

  // Pointer: position in screen pixels from the bottom-left corner (z is 0); this frame's motion and
  // wheel turn (y > 0 away from the player).
  Vec3 mousePosition() const { return {mousePosition_.x, mousePosition_.y, 0.f}; }
  Vec2 mouseDelta() const { return mouseDelta_; }
  Vec2 mouseScrollDelta() const { return mouseScroll_; }
  // Text typed during the frame (UTF-8).
  const std::string& inputString() const { return inputString_; }
  Vec2 screenSize() const { return screenSize_; }

  // Touches of this frame, oldest first. A finger that touched and lifted between two frames is seen
  // as Began in one frame and Ended in the next.
  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }

  // Named axes and buttons.
  void DefineAxis(AxisDefinition axis);  // replaces an axis of the same name
  void DefineButton(std::string name, std::vector<KeyCode> keys);
  void ClearBindings();
  // "Horizontal" (A/D, left/right arrows), "Vertical" (W/S, up/down arrows), "Mouse X", "Mouse Y",
  // "Mouse ScrollWheel"; buttons "Fire1" (left mouse), "Jump" (space), "Dash" (left shift),
  // "Reload" (R).
  void DefineDesktopBindings();
  bool HasAxis(std::string_view name) const;
  bool HasButton(std::string_view name) const;
  float GetAxis(std::string_view name) const;
  // Unsmoothed: -1, 0 or 1 for key axes; pointer and wheel axes read the same as GetAxis.
  float GetAxisRaw(std::string_view name) const;
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;

  // Applies events now, as a device poll would (tests of the event rules, tools).
  void Apply(const std::vector<InputEvent>& events);
  // Starts a new frame of state without polling: clears edges, motion and ended touches.
  void BeginStateFrame();

 private:
  struct AxisState {
    AxisDefinition def;
    float value = 0;
  };
  struct TouchSlot {
    int64_t deviceId = 0;
    Touch touch;
    bool endPending = false;  // lifted in the frame it began: report Ended next frame
    TouchPhase pendingPhase = TouchPhase::Ended;
  };

  void ApplyOne(const InputEvent& e);
  void SetKey(KeyCode key, bool down);
  void ReleaseEverything();
  TouchSlot* FindActiveTouch(int64_t deviceId);
  int FreeFingerId() const;
  void UpdateAxes(float dt);
  float RawKeyAxis(const AxisDefinition& def) const;
  float PointerAxis(const AxisDefinition& def) const;
  static bool Valid(KeyCode key) {
    return static_cast<int>(key) > 0 && static_cast<int>(key) < KEY_CODE_COUNT;
  }

  std::vector<std::shared_ptr<InputDevice>> devices_;
  std::shared_ptr<ScriptedInputDevice> scripted_;
  std::vector<InputEvent> pending_;
  std::array<bool, KEY_CODE_COUNT> held_{};
  std::array<bool, KEY_CODE_COUNT> down_{};
  std::array<bool, KEY_CODE_COUNT> up_{};
  Vec2 mousePosition_{0, 0};
  Vec2 mouseDelta_{0, 0};
  Vec2 mouseScroll_{0, 0};
  Vec2 screenSize_{0, 0};
  std::string inputString_;
  std::vector<TouchSlot> touchSlots_;
  std::vector<Touch> touches_;
  std::map<std::string, AxisState, std::less<>> axes_;
  std::map<std::string, std::vector<KeyCode>, std::less<>> buttons_;
};

}  // namespace engine
