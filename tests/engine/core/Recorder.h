/*
 * Recorders in one World share that World's Journal, so their hooks land in a single list in the
 * order they ran.
 */
#pragma once
// A component that writes every hook it receives into its World's journal, for lifecycle tests.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace enginetest {

struct Journal {
  std::vector<std::string> lines;
  void Add(const std::string& s) { lines.push_back(s); }
  // Empties the list as it returns it, so the next check sees only newer entries.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class Recorder : public engine::Component {
 public:
  std::string id = "?";
  std::function<void(Recorder&, const std::string& hook)> onHook;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  // The line is written before onHook runs, so whatever the callback triggers is listed after it.
  void Note(const std::string& hook) {
    world().Service<Journal>().Add(id + "." + hook);
    if (onHook) onHook(*this, hook);
  }
};

inline Recorder* AddRecorder(engine::GameObject* o, const std::string& id) {
  // The scope stays open until the id is set and closes on return.
  engine::World::ConstructionScope scope(o->world());
  auto* r = o->AddComponent<Recorder>();
  r->id = id;
  return r;
}

}  // namespace enginetest
