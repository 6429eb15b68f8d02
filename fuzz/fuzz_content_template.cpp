// Template files from outside: any bytes as a template, instantiated alone and inside another.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

// Loads the input as templates/Fuzz.json, then instantiates it twice under one holder: directly,
// and as a child of Outer, which overrides its name. Box gives the input an existing template with
// a child to refer to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto library = engine::ContentLibrary::FromFiles({
      {"project.json", R"({"scenes": []})"},
      {"templates/Fuzz.json", text},
      {"templates/Outer.json", R"({"children": [{"template": "Fuzz", "overrides": {"": {"name": "x"}}}]})"},
      {"templates/Box.json", R"({"name": "Box", "children": [{"name": "Lid"}]})"},
  });
  engine::World world;
  engine::WorldScope scope(world);
  auto& content = world.Service<engine::Content>();
  std::vector<engine::ContentError> errors;
  content.Attach(world, library, &errors);
  engine::GameObject* holder = world.CreateObject("holder");
  // Must come before both Instantiate calls, so the loader runs without the components' hooks.
  holder->SetActive(false);
  content.Instantiate("Fuzz", holder, errors);
  // Outer names Fuzz, so an input that names Outer closes a cycle between the two.
  content.Instantiate("Outer", holder, errors);
  world.Step(0.02);
  return 0;
}
