/*
 * Turns a parsed ContentLibrary into live objects for one World. Attach must come first: it
 * creates the data assets, fills their fields and registers scene builders and the template
 * instantiator with the World. Those callbacks come back through the World's Content service to
 * BuildScene and Instantiate, which hand the work to the detail builders. Problems are gathered as
 * ContentError entries and are either given to the caller or logged.
 */
#include "engine/content/Content.h"

#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/content/ContentBuilder.h"
#include "engine/content/ContentLibraryData.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

Content::Content() = default;
Content::~Content() = default;

namespace {
void LogErrors(const char* what, const std::vector<ContentError>& errors) {
  for (auto& e : errors) Log::Error("[Content] {}: {}", what, e.ToString());
}
}  // namespace

// Sets error only when it returns false. Kinds other than Scene and Sound are accepted unchecked.
bool Content::CheckContentName(ContentNameKind kind, const std::string& name, std::string& error) const {
  namespace fs = std::filesystem;
  const std::string dir = library_ ? library_->directory() : std::string();
  std::error_code ec;
  switch (kind) {
    case ContentNameKind::Scene:
      if (library_ && library_->HasScene(name)) return true;
      error = "no scene named \"" + name + "\" in scenes/";
      return false;
    case ContentNameKind::Sound: {
      if (!IsValidClipName(name)) {
        error = "sound name \"" + name + "\" is not a relative name inside sounds/";
        return false;
      }
      if (dir.empty()) return true;  // content from memory: no files to look at
      const fs::path base = fs::path(dir) / "sounds" / name;
      const std::string ext = base.extension().string();
      // Accepts the same file names as Audio::LoadClip, so "click.ogg" passes as itself or as
      // click.ogg.wav. The error_code overload makes an unreadable path count as missing instead
      // of throwing.
      if (((ext == ".wav" || ext == ".ogg") && fs::is_regular_file(base, ec)) ||
          fs::is_regular_file(base.string() + ".wav", ec) || fs::is_regular_file(base.string() + ".ogg", ec))
        return true;
      error = "no sound file for \"" + name + "\" in sounds/ (.wav or .ogg)";
      return false;
    }
  }
  return true;
}

// Returns true only when there are no errors at all, including those the library already carried.
// With a library given, errors do not stop the work: the assets that could be created stay, and
// scenes are still registered.
bool Content::Attach(World& world, std::shared_ptr<const ContentLibrary> library,
                     std::vector<ContentError>* errorsOut) {
  std::vector<ContentError> errors;
  world_ = &world;
  library_ = std::move(library);
  // This destroys the assets of an earlier Attach, so plain pointers and AssetRefs to them must
  // not be used afterwards.
  assets_.clear();
  sceneSettings_.clear();
  if (!library_) {
    errors.push_back({"", "", "", "no content library"});
    if (errorsOut)
      *errorsOut = std::move(errors);
    else
      LogErrors("content", errors);
    return false;
  }
  const auto& data = library_->data();
  errors = data.errors;
  // Every asset exists before any field is read, so assets may refer to each other in any order.
  for (auto& [name, doc] : data.assets) {
    auto type = doc.json.find("type");
    auto asset =
        type != doc.json.end() && type->is_string() ? AssetTypes::Create(type->get<std::string>()) : nullptr;
    if (!asset) continue;  // the library has reported it
    asset->name_ = name;
    assets_.emplace(name, std::move(asset));
  }
  for (auto& [name, asset] : assets_) {
    // The find cannot miss, because assets_ was just filled with names from data.assets.
    const auto& doc = data.assets.find(name)->second;
    auto fields = doc.json.find("fields");
    // An asset without "fields" is still passed to the reader, with null in place of the values.
    detail::ReadAssetFields(*this, *asset, fields == doc.json.end() ? nullptr : &*fields, doc.file, "/fields",
                            errors);
  }
  for (auto& [name, doc] : data.scenes) {
    // The callback holds a copy of the scene name and finds Content when it runs, so it keeps no
    // pointer to this object or to the library's data.
    world.RegisterScene(name, [sceneName = name](World& w, std::string& error) {
      std::vector<ContentError> sceneErrors;
      const bool ok = w.Service<Content>().BuildScene(sceneName, sceneErrors);
      if (!ok) error = JoinContentErrors(sceneErrors);
      return ok;
    });
  }
  world.SetBuildOrder(data.buildOrder);
  world.SetTemplateInstantiator([](World& w, std::string_view name, GameObject* parent) {
    return w.Service<Content>().Instantiate(name, parent);
  });
  const bool ok = errors.empty();
  if (errorsOut)
    *errorsOut = std::move(errors);
  else
    LogErrors("content", errors);
  return ok;
}

DataAsset* Content::FindAsset(std::string_view name) const {
  auto it = assets_.find(name);
  return it == assets_.end() ? nullptr : it->second.get();
}

// An asset of the right name but another type reads as not found.
DataAsset* Content::FindAsset(std::string_view type, std::string_view name) const {
  DataAsset* asset = FindAsset(name);
  return asset && AssetTypes::IsA(asset->TypeName(), type) ? asset : nullptr;
}

std::vector<DataAsset*> Content::AllAssets() const {
  std::vector<DataAsset*> out;
  for (auto& [name, asset] : assets_) out.push_back(asset.get());
  return out;
}

// Takes ownership and returns a plain pointer, valid while the asset stays in assets_. An asset
// already under that name is destroyed and replaced.
DataAsset* Content::AddAsset(std::unique_ptr<DataAsset> asset, std::string name) {
  if (!asset) return nullptr;
  asset->name_ = name;
  auto& slot = assets_[std::move(name)];
  slot = std::move(asset);
  return slot.get();
}

bool Content::HasTemplate(std::string_view name) const {
  return library_ && library_->HasTemplate(name);
}

// Adds to errors without clearing it, so a caller can gather several builds in one list.
GameObject* Content::Instantiate(std::string_view templateName, GameObject* parent,
                                 std::vector<ContentError>& errors) {
  if (!library_ || !world_) {
    errors.push_back({"", "", "", "no content is attached"});
    return nullptr;
  }
  return detail::BuildTemplateInstance(*this, *world_, templateName, parent, errors);
}

GameObject* Content::Instantiate(std::string_view templateName, GameObject* parent) {
  std::vector<ContentError> errors;
  GameObject* o = Instantiate(templateName, parent, errors);
  if (!o) {
    Log::Error("[Content] cannot instantiate template \"{}\"", templateName);
    LogErrors("template", errors);
  }
  return o;
}

GameObject* Content::Instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                                 GameObject* parent) {
  // With no World there is no scope to open; the call below logs the failure and returns null.
  if (!world_) return Instantiate(templateName, parent);
  // The scope is opened before the build and lasts until the function returns, so the object is
  // given its position and rotation while construction is still under way.
  World::ConstructionScope construction(*world_);
  GameObject* o = Instantiate(templateName, parent);
  if (o) o->transform().SetPositionAndRotation(position, rotation);
  return o;
}

// An unknown scene is reported before anything is built. The builder also receives sceneSettings_,
// which outlives the call and is emptied by Attach.
bool Content::BuildScene(std::string_view sceneName, std::vector<ContentError>& errors, GameObject* parent) {
  if (!library_ || !world_) {
    errors.push_back({"", "", "", "no content is attached"});
    return false;
  }
  auto doc = library_->data().scenes.find(sceneName);
  if (doc == library_->data().scenes.end()) {
    errors.push_back({"", "", "", "no scene named \"" + std::string(sceneName) + "\""});
    return false;
  }
  return detail::BuildSceneObjects(*this, *world_, doc->second, parent, sceneSettings_, errors);
}

}  // namespace engine
