// Data-asset files from outside: any bytes as an asset file, read into whichever type it names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto library = engine::ContentLibrary::FromFiles({
      {"project.json", R"({"scenes": []})"},
      {"assets/Fuzz.json", text},
      {"templates/Box.json", R"({"name": "Box"})"},
  });
  engine::World world;
  std::vector<engine::ContentError> errors;
  world.Service<engine::Content>().Attach(world, library, &errors);
  return 0;
}
