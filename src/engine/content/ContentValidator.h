#pragma once
// Checking content as a whole (arena --validate-content, tests): every data asset, template and scene
// is loaded in a scratch World where nothing runs (instances are built under an inactive object), and
// every problem is reported once, in file order. Beyond what loading checks, names of sounds and scenes
// must answer a file or scene (see Content::SetCheckContentNames) and sounds/ must exist.
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentError.h"

namespace engine {

class ContentLibrary;

// Empty when the content is clean.
std::vector<ContentError> ValidateContent(const std::shared_ptr<const ContentLibrary>& library);
std::vector<ContentError> ValidateContentDirectory(const std::string& directory);

}  // namespace engine
