/*
 * Builds each template and scene of a library once in a throwaway World and collects the errors.
 * Attaching the library comes first, with name checks already switched on, and the templates and
 * scenes are then built under one inactive holder. All steps append to one list, which is filtered
 * for repeats at the end.
 */
#include "engine/content/ContentValidator.h"

#include <filesystem>
#include <set>
#include <tuple>

#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

std::vector<ContentError> ValidateContent(const std::shared_ptr<const ContentLibrary>& library) {
  std::vector<ContentError> all;
  World scratch;
  WorldScope scope(scratch);
  Content& content = scratch.Service<Content>();
  content.SetCheckContentNames(true);
  content.Attach(scratch, library, &all);
  if (!library) return all;
  std::error_code ec;
  // Libraries made from in-memory files have an empty directory and skip this check.
  if (!library->directory().empty() &&
      !std::filesystem::is_directory(std::filesystem::path(library->directory()) / "sounds", ec))
    all.push_back({"sounds/", "", "", "missing sounds/ folder (the game's sound effects are read from it)"});
  GameObject* holder = scratch.CreateObject("Validation");
  holder->SetActive(false);
  for (const std::string& name : library->TemplateNames()) content.Instantiate(name, holder, all);
  for (const std::string& name : library->SceneNames()) content.BuildScene(name, all, holder);
  // A broken template is met again wherever it is used; say it once.
  std::vector<ContentError> unique;
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  // The first occurrence is kept, so the order of discovery survives.
  for (auto& e : all)
    if (seen.emplace(e.file, e.path, e.message).second) unique.push_back(std::move(e));
  return unique;
}

std::vector<ContentError> ValidateContentDirectory(const std::string& directory) {
  return ValidateContent(ContentLibrary::Load(directory));
}

}  // namespace engine
