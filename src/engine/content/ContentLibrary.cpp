/*
 * Gathers content files into a map from relative path to text, then checks and parses that map
 * into the tables the accessors read. Reading from disk and taking texts from memory end in the
 * same build step, so both give the same checks. Problems are appended to one error list instead
 * of being thrown, and a document that fails its checks stays out of its table while the rest go
 * on. The project file is handled first, then the documents, and last the scene names it lists are
 * looked up among the scenes found. Shared loading puts a process-wide cache of weak pointers in
 * front.
 */
#include "engine/content/ContentLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/content/ContentLibraryData.h"
#include "engine/content/DataAsset.h"

namespace engine {

using nlohmann::json;
namespace fs = std::filesystem;

namespace detail {

// Works one character at a time, so the "~" of a written "~1" is not escaped again: "a/b~" becomes
// "a~1b~0". FieldOfPath undoes this when it extracts the field name.
std::string EscapePointerToken(std::string_view token) {
  std::string out;
  for (char c : token) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

std::string DescribeJsonKind(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

}  // namespace detail

namespace {

using detail::ContentDocument;
using detail::ContentLibraryData;

constexpr const char* PROJECT_FILE = "project.json";

enum class Folder { Assets, Templates, Scenes };

// Fills the referenced data, which must outlive it. AddProject and AddDocument may come in either
// order, but Finish needs both the build order and the scene table complete.
struct Builder {
  ContentLibraryData& d;

  // The field name is derived from the path, so callers pass only the pointer; a path of "" gives
  // an error about no single field.
  void Error(const std::string& file, const std::string& path, const std::string& message) {
    d.errors.push_back({file, path, FieldOfPath(path), message});
  }

  // Parses one file; false (with the error) when it is not JSON.
  bool Parse(const std::string& file, const std::string& text, json& out) {
    try {
      out = json::parse(text);
      return true;
    } catch (const json::exception& e) {
      // Syntax errors, and numbers too large for any type. nlohmann prefixes its messages with
      // "[json.exception.parse_error.101] "; the rest says where.
      std::string what = e.what();
      // The prefix is cut only when the message starts with it and a "] " follows; `close + 2`
      // skips those two characters. In other cases the message is kept whole.
      if (const size_t close = what.find("] ");
          what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        what = what.substr(close + 2);
      Error(file, "", "JSON syntax error: " + what);
      return false;
    }
  }

  // Keys of `object` outside `allowed` are errors.
  void CheckKeys(const std::string& file, const std::string& path, const json& object,
                 std::initializer_list<const char*> allowed) {
    // Callers make sure `object` is a JSON object first, since `it.key()` throws for iterators of
    // other kinds. An unknown key is reported and the scan goes on, so one pass finds them all.
    for (auto it = object.begin(); it != object.end(); ++it) {
      const bool known =
          std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; });
      if (!known)
        Error(file, path + "/" + detail::EscapePointerToken(it.key()), "unknown key \"" + it.key() + "\"");
    }
  }

  void AddProject(const std::string& text) {
    json j;
    if (!Parse(PROJECT_FILE, text, j)) return;
    if (!j.is_object())
      return Error(PROJECT_FILE, "", "expected an object, found " + detail::DescribeJsonKind(j));
    CheckKeys(PROJECT_FILE, "", j, {"name", "scenes"});
    // The name is optional: without it `projectName` stays empty and no error is added. A name of
    // the wrong kind is reported, yet the scenes are still read.
    if (auto it = j.find("name"); it != j.end()) {
      if (it->is_string())
        d.projectName = it->get<std::string>();
      else
        Error(PROJECT_FILE, "/name", "expected a string, found " + detail::DescribeJsonKind(*it));
    }
    auto scenes = j.find("scenes");
    if (scenes == j.end()) return Error(PROJECT_FILE, "", "missing \"scenes\" (the build order)");
    if (!scenes->is_array())
      return Error(PROJECT_FILE, "/scenes", "expected an array, found " + detail::DescribeJsonKind(*scenes));
    std::set<std::string> seen;
    for (size_t i = 0; i < scenes->size(); ++i) {
      const json& s = (*scenes)[i];
      const std::string path = "/scenes/" + std::to_string(i);
      if (!s.is_string()) {
        Error(PROJECT_FILE, path, "expected a scene name, found " + detail::DescribeJsonKind(s));
        continue;
      }
      // The first mention of a scene fixes its place in the build order; a repeat is reported and
      // skipped, so `buildOrder` holds no duplicates.
      if (!seen.insert(s.get<std::string>()).second) {
        Error(PROJECT_FILE, path, "scene \"" + s.get<std::string>() + "\" is listed twice");
        continue;
      }
      d.buildOrder.push_back(s.get<std::string>());
    }
  }

  // The stem drops sub-folders as well as the extension, so "assets/weapons/Sword.json" and
  // "assets/old/Sword.json" both claim "Sword". Build passes files in path order, so the "old" one
  // is stored and the other is reported unparsed. A file that failed to parse never entered the
  // table and does not block a later one of the same name.
  void AddDocument(Folder folder, const std::string& file, const std::string& text) {
    const std::string name = fs::path(file).stem().string();
    auto& table = folder == Folder::Assets ? d.assets : folder == Folder::Templates ? d.templates : d.scenes;
    if (auto it = table.find(name); it != table.end()) {
      Error(file, "", "duplicate name \"" + name + "\" (also " + it->second.file + ")");
      return;
    }
    json j;
    if (!Parse(file, text, j)) return;
    if (!j.is_object()) return Error(file, "", "expected an object, found " + detail::DescribeJsonKind(j));
    // Only assets have their inner shape checked at this point; templates and scenes need just be
    // objects to be stored.
    if (folder == Folder::Assets && !CheckAsset(file, j)) return;
    table.emplace(name, ContentDocument{name, file, std::move(j)});
  }

  // Success means that no error was added since `before`, so even one unknown key keeps the asset
  // out of the table. The checks do not stop at the first problem, except that the type tests
  // exclude one another. Asset types must already be registered when this runs.
  bool CheckAsset(const std::string& file, const json& j) {
    const size_t before = d.errors.size();
    CheckKeys(file, "", j, {"type", "fields"});
    auto type = j.find("type");
    if (type == j.end()) {
      Error(file, "", "missing \"type\" (the asset's type name)");
    } else if (!type->is_string()) {
      Error(file, "/type", "expected a type name, found " + detail::DescribeJsonKind(*type));
    } else if (!AssetTypes::Has(type->get<std::string>())) {
      Error(file, "/type", "unknown asset type \"" + type->get<std::string>() + "\"");
    } else if (AssetTypes::IsAbstract(type->get<std::string>())) {
      Error(file, "/type", "asset type \"" + type->get<std::string>() + "\" is abstract");
    }
    if (auto fields = j.find("fields"); fields != j.end() && !fields->is_object())
      Error(file, "/fields", "expected an object, found " + detail::DescribeJsonKind(*fields));
    return d.errors.size() == before;
  }

  // Runs after all documents are added, because a listed scene is known to be absent only once the
  // whole scene table is filled.
  void Finish() {
    for (size_t i = 0; i < d.buildOrder.size(); ++i)
      if (!d.scenes.count(d.buildOrder[i]))
        Error(PROJECT_FILE, "/scenes/" + std::to_string(i),
              "no scene named \"" + d.buildOrder[i] + "\" in scenes/");
  }
};

// Folder kind of a relative path, or false for files content does not read (fonts, notes...).
bool FolderOf(const std::string& relative, Folder& folder) {
  // `folder` is written only when the result is true, so callers must not read it after false. The
  // extension test is case-sensitive.
  if (fs::path(relative).extension() != ".json") return false;
  auto starts = [&](const char* prefix) { return relative.rfind(prefix, 0) == 0; };
  if (starts("assets/"))
    folder = Folder::Assets;
  else if (starts("templates/"))
    folder = Folder::Templates;
  else if (starts("scenes/"))
    folder = Folder::Scenes;
  else
    return false;
  return true;
}

// The texture name of a relative path ("textures/icons/coin.png" → "icons/coin"), false for others.
bool TextureOf(const std::string& relative, std::string& name) {
  constexpr std::string_view PREFIX = "textures/", EXTENSION = ".png";
  // The length test comes first so that the subtraction after it cannot wrap around. Using `<=`
  // also rejects "textures/.png", whose name would be empty. For "textures/icons/coin.png" the
  // name has 23 - 9 - 4 = 10 characters, "icons/coin".
  if (relative.size() <= PREFIX.size() + EXTENSION.size() || relative.rfind(PREFIX, 0) != 0 ||
      relative.compare(relative.size() - EXTENSION.size(), EXTENSION.size(), EXTENSION) != 0)
    return false;
  name = relative.substr(PREFIX.size(), relative.size() - PREFIX.size() - EXTENSION.size());
  return true;
}

}  // namespace

ContentLibrary::ContentLibrary() : data_(std::make_unique<ContentLibraryData>()) {}
// Defined here because the unique_ptr can delete ContentLibraryData only where that type is
// complete; the header just declares it.
ContentLibrary::~ContentLibrary() = default;

std::shared_ptr<const ContentLibrary> ContentLibrary::FromFiles(
    const std::map<std::string, std::string>& files) {
  return Build(files, "", {});
}

std::shared_ptr<ContentLibrary> ContentLibrary::Build(const std::map<std::string, std::string>& files,
                                                      const std::string& directory,
                                                      std::vector<ContentError> readErrors) {
  // Plain `new` because the constructor is private and make_shared could not call it.
  std::shared_ptr<ContentLibrary> library(new ContentLibrary());
  library->data_->directory = directory;
  // Reading errors go in first, so they stand ahead of those found while parsing.
  library->data_->errors = std::move(readErrors);
  Builder b{*library->data_};
  auto project = files.find(PROJECT_FILE);
  if (project == files.end())
    b.Error(PROJECT_FILE, "", "missing project file");
  else
    b.AddProject(project->second);
  // The map iterates in path order, which makes the error order and the winner among duplicate
  // names independent of how the disk listed the files. A path matches at most one of the two
  // tests, as one wants ".json" and the other ".png".
  for (auto& [path, text] : files) {
    Folder folder;
    if (FolderOf(path, folder)) b.AddDocument(folder, path, text);
    if (std::string name; TextureOf(path, name)) library->data_->textures.emplace(name, path);
  }
  b.Finish();
  return library;
}

// Does not return null: when the directory is absent, Build still runs on an empty map and the
// library carries the errors.
std::shared_ptr<const ContentLibrary> ContentLibrary::Load(const std::string& directory) {
  std::map<std::string, std::string> files;
  std::vector<ContentError> readErrors;
  auto read = [&](const fs::path& p, const std::string& relative) {
    // Binary mode keeps the bytes as they are on disk, without newline translation on Windows.
    std::ifstream in(p, std::ios::binary);
    if (!in) {
      readErrors.push_back({relative, "", "", "cannot read the file"});
      return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    files[relative] = text.str();
  };
  const fs::path root(directory);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    readErrors.push_back({"", "", "", "content directory \"" + directory + "\" does not exist"});
  } else {
    if (fs::exists(root / PROJECT_FILE, ec)) read(root / PROJECT_FILE, PROJECT_FILE);
    for (const char* folder : {"assets", "templates", "scenes"}) {
      // A folder that does not exist is skipped without an error, so a project may have no
      // templates, for example.
      if (!fs::is_directory(root / folder, ec)) continue;
      // The error_code forms make a failed listing end the loop instead of throwing. The files met
      // before the failure are still built, and the check after the loop reports it.
      for (auto it = fs::recursive_directory_iterator(root / folder, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The generic form uses "/" on every platform, which the prefix tests in FolderOf and
        // TextureOf rely on.
        const std::string relative = it->path().lexically_relative(root).generic_string();
        Folder kind;
        if (FolderOf(relative, kind)) read(it->path(), relative);
      }
      if (ec) readErrors.push_back({folder, "", "", "cannot list the folder: " + ec.message()});
    }
    // Pictures are only listed here: the renderer reads one when it is first drawn.
    if (fs::is_directory(root / "textures", ec)) {
      for (auto it = fs::recursive_directory_iterator(root / "textures", ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string relative = it->path().lexically_relative(root).generic_string();
        // The empty text only marks that the picture exists; Build uses just the path of a texture
        // entry.
        if (std::string name; TextureOf(relative, name)) files[relative] = std::string();
      }
      if (ec) readErrors.push_back({"textures", "", "", "cannot list the folder: " + ec.message()});
    }
  }
  return Build(files, directory, std::move(readErrors));
}

std::shared_ptr<const ContentLibrary> ContentLibrary::LoadShared(const std::string& directory) {
  // Only immutable, fully parsed libraries are shared; a library goes when its last holder does.
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const ContentLibrary>> cache;
  std::error_code ec;
  // Different spellings of one directory, such as "content" and "./content", resolve to the same
  // key and so share a library. If resolving fails the key is empty and the directory as given
  // takes its place.
  std::string key = fs::weakly_canonical(fs::absolute(directory, ec), ec).string();
  if (key.empty()) key = directory;
  // Held during Load too, so two threads asking for the same directory parse it once; the price is
  // that requests for other directories wait as well.
  std::lock_guard lock(mutex);
  // An entry whose library is gone fails to lock, falls through to a fresh Load and is overwritten
  // below. While a holder remains, changes on disk are not picked up.
  if (auto it = cache.find(key); it != cache.end())
    if (auto library = it->second.lock()) return library;
  auto library = Load(directory);
  cache[key] = library;
  return library;
}

const std::string& ContentLibrary::directory() const {
  return data_->directory;
}
const std::vector<ContentError>& ContentLibrary::errors() const {
  return data_->errors;
}
const std::string& ContentLibrary::projectName() const {
  return data_->projectName;
}
const std::vector<std::string>& ContentLibrary::buildOrder() const {
  return data_->buildOrder;
}

namespace {
// Names come out sorted, since the tables are ordered maps, and as copies the caller may keep
// after the library is gone.
template <typename Table>
std::vector<std::string> NamesOf(const Table& t) {
  std::vector<std::string> out;
  for (auto& [name, doc] : t) out.push_back(name);
  return out;
}
}  // namespace

std::vector<std::string> ContentLibrary::AssetNames() const {
  return NamesOf(data_->assets);
}
std::vector<std::string> ContentLibrary::TemplateNames() const {
  return NamesOf(data_->templates);
}
std::vector<std::string> ContentLibrary::SceneNames() const {
  return NamesOf(data_->scenes);
}
bool ContentLibrary::HasAsset(std::string_view name) const {
  // The table's transparent comparator lets a string_view be looked up without building a
  // temporary string.
  return data_->assets.count(name) > 0;
}
bool ContentLibrary::HasTemplate(std::string_view name) const {
  return data_->templates.count(name) > 0;
}
bool ContentLibrary::HasScene(std::string_view name) const {
  return data_->scenes.count(name) > 0;
}
std::vector<std::string> ContentLibrary::TextureNames() const {
  return NamesOf(data_->textures);
}
bool ContentLibrary::HasTexture(std::string_view name) const {
  return data_->textures.count(name) > 0;
}

}  // namespace engine
