#pragma once
// Inside of ContentLibrary, for the content system's own sources (includes the JSON library).
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/ContentError.h"

namespace engine::detail {

struct ContentDocument {
  std::string name;  // file name without ".json"
  std::string file;  // path relative to the content directory
  nlohmann::json json;
};

struct ContentLibraryData {
  std::string directory;
  std::vector<ContentError> errors;
  std::string projectName;
  std::vector<std::string> buildOrder;
  std::map<std::string, ContentDocument, std::less<>> assets;
  std::map<std::string, ContentDocument, std::less<>> templates;
  std::map<std::string, ContentDocument, std::less<>> scenes;
  // Pictures of textures/: name (the path below textures/ without ".png") → file.
  std::map<std::string, std::string, std::less<>> textures;
};

// "~" and "/" escaped for use inside a JSON pointer.
std::string EscapePointerToken(std::string_view token);
// "an object", "a string"... for messages.
std::string DescribeJsonKind(const nlohmann::json& j);

}  // namespace engine::detail
