#pragma once
// The parsed, immutable form of a content directory: project.json plus every .json file under
// assets/, templates/ and scenes/ (sub-folders are free; a file's name without ".json" is its name,
// unique within its folder kind), and the names of the pictures under textures/ (their path below
// textures/ without ".png"; TextureRef fields are checked against them, the pictures are read only
// when drawn). One library can serve any number of Worlds at once; each World
// builds its own assets, objects and scenes from it (see Content.h).
//
//   content/project.json   { "name": "Arena", "scenes": ["Menu", "Arena01"] }
//
// "scenes" is the build order: the first is the scene the game starts with. Syntax errors, files of the
// wrong shape, unknown asset types, duplicate names and scenes missing from the build are reported in
// errors() with the file and the JSON path; the library keeps every file that could be read.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentError.h"

namespace engine {

namespace detail {
struct ContentLibraryData;
}

class ContentLibrary {
 public:
  ~ContentLibrary();
  ContentLibrary(const ContentLibrary&) = delete;
  ContentLibrary& operator=(const ContentLibrary&) = delete;

  // Reads a content directory.
  static std::shared_ptr<const ContentLibrary> Load(const std::string& directory);
  // The same, shared process-wide: while anyone holds the library of a directory, loading it again
  // gives that library (many headless clients in one process parse their content once).
  static std::shared_ptr<const ContentLibrary> LoadShared(const std::string& directory);
  // From file texts by path relative to a content directory ("project.json", "assets/Sword.json"):
  // tests and fuzzing.
  static std::shared_ptr<const ContentLibrary> FromFiles(const std::map<std::string, std::string>& files);

  const std::string& directory() const;
  const std::vector<ContentError>& errors() const;
  bool ok() const { return errors().empty(); }
  const std::string& projectName() const;
  // Scene names in build order (project.json "scenes").
  const std::vector<std::string>& buildOrder() const;

  std::vector<std::string> AssetNames() const;
  std::vector<std::string> TemplateNames() const;
  std::vector<std::string> SceneNames() const;
  bool HasAsset(std::string_view name) const;
  bool HasTemplate(std::string_view name) const;
  bool HasScene(std::string_view name) const;
  std::vector<std::string> TextureNames() const;
  bool HasTexture(std::string_view name) const;

  const detail::ContentLibraryData& data() const { return *data_; }

 private:
  ContentLibrary();
  static std::shared_ptr<ContentLibrary> Build(const std::map<std::string, std::string>& files,
                                               const std::string& directory,
                                               std::vector<ContentError> readErrors);
  std::unique_ptr<detail::ContentLibraryData> data_;
};

}  // namespace engine
