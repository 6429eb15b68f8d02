// Scene files from outside: any bytes as a scene must give errors, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto library = engine::ContentLibrary::FromFiles({
      {"project.json", R"({"scenes": ["Fuzz"]})"},
      {"templates/Box.json", R"({"name": "Box", "children": [{"name": "Lid"}]})"},
      {"templates/Crate.json", R"({"children": [{"template": "Box", "name": "Inner"}]})"},
      {"scenes/Fuzz.json", text},
  });
  engine::World world;
  engine::WorldScope scope(world);
  auto& content = world.Service<engine::Content>();
  std::vector<engine::ContentError> errors;
  content.Attach(world, library, &errors);
  // Built under an inactive object, so only the loader runs, not the components' hooks.
  engine::GameObject* holder = world.CreateObject("holder");
  holder->SetActive(false);
  content.BuildScene("Fuzz", errors, holder);
  world.Step(0.02);
  return 0;
}
