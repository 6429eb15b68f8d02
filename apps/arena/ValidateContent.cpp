// arena --validate-content: loads every asset, template and scene and lists every problem.
#include <cstdio>

#include "AppOptions.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/ContentValidator.h"

// Loads the library from --content, or from the default directory when that is empty, and turns
// the validator's list of problems into printed lines and an exit status. It needs no World, so no
// scene is started and nothing is stepped.
int RunValidateContent(const AppOptions& opt) {
  const std::string dir = opt.client.contentDir.empty() ? game::DefaultContentDir() : opt.client.contentDir;
  auto library = engine::ContentLibrary::Load(dir);
  const auto errors = engine::ValidateContent(library);
  for (auto& e : errors) std::printf("%s\n", e.ToString().c_str());
  if (!errors.empty()) {
    std::printf("content in %s: %zu problem(s)\n", dir.c_str(), errors.size());
    return 1;
  }
  std::printf("content in %s is valid: %zu assets, %zu templates, %zu scenes\n", dir.c_str(),
              library->AssetNames().size(), library->TemplateNames().size(), library->SceneNames().size());
  return 0;
}
