#pragma once
// The UI's event system, reached as world.Service<engine::EventSystem>(). Pointer input (see
// PointerInput) and typing queue up and are handled in order at the start of each frame, after the
// engine's input and before any fixed step or Update, on a freshly laid-out UI. For each pointer id it
// hit-tests the topmost raycast target and delivers enter/exit, down, up, click, potential drag,
// begin drag, drag, end drag and scroll to the handlers up the hit object's tree. A press also moves
// the selection (input fields take typing while selected). The runtime's scripted input device (see
// Input::Scripted) feeds it too, through a ScriptedPointerFeed, in the frame its events are polled.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class ScriptedPointerFeed;

class EventSystem : public WorldSystem {
 public:
  EventSystem();
  ~EventSystem() override;

  static constexpr float DEFAULT_DRAG_THRESHOLD = 10;  // pixels

  int Order() const override { return -50; }  // after the engine's input devices
  void BeginFrame(World& world) override;
  void SceneUnloading(World& world, const std::string& scene) override;

  // Input. Nothing happens until the next frame starts (or ProcessPending is called).
  void Push(const PointerInput& input);
  void TypeText(const std::string& utf8);
  void PressKey(Key key);
  // Handles what is queued now (tools and tests outside a frame).
  void ProcessPending(World& world);

  // Hit tests: every raycast target under a screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vec2 screen);
  // Whether the pointer (its last known position) is over a raycast target of the UI.
  bool IsPointerOverGameObject(int pointerId = -1);
  // The pointer's state, or nullptr for a pointer never seen (touches are forgotten when lifted).
  const PointerEventData* Pointer(int pointerId) const;

  GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  // Moves the selection (deselect handlers of the old object run first); nullptr clears it.
  void SetSelectedGameObject(GameObject* object);
  // True while the selection takes typing (an input field is being edited).
  bool isEditingText() const;

  float dragThreshold = DEFAULT_DRAG_THRESHOLD;

 private:
  struct Queued {
    enum class Kind { Pointer, Text, Key } kind = Kind::Pointer;
    PointerInput pointer;
    std::string text;
    Key key = Key::Unknown;
  };

  void Handle(World& world, const PointerInput& in);
  void Down(PointerEventData& p);
  void Move(PointerEventData& p);
  void Up(PointerEventData& p, bool cancelled);
  void UpdateHover(PointerEventData& p, GameObject* over);
  RaycastResult Topmost(Vec2 screen);
  void UpdateTextInput();

  World* world_ = nullptr;
  std::vector<Queued> queue_;
  std::map<int, PointerEventData> pointers_;
  Ref<GameObject> selected_;
  bool textInputOn_ = false;
  std::unique_ptr<ScriptedPointerFeed> scripted_;
};

}  // namespace engine
