#pragma once
// How content turns JSON into objects, components and assets (the content system's own sources; game
// code uses Content.h). Building runs in two passes inside a construction scope: every object and
// component of the whole build first, then every authored field in order (a template's own values,
// then the overrides of each enclosing file), so references can point anywhere inside the build.
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentError.h"

namespace engine {

class Content;
class DataAsset;
class FieldVisitor;
class GameObject;
class World;

namespace detail {

struct ContentDocument;

// Reads `fields` (the JSON object at `path` of `file`, may be null for none) into an asset; references
// may name assets and templates.
void ReadAssetFields(const Content& content, DataAsset& asset, const nlohmann::json* fields,
                     const std::string& file, const std::string& path, std::vector<ContentError>& errors);

// One instance of the named template under `parent`; nullptr (with errors appended) when it fails.
GameObject* BuildTemplateInstance(Content& content, World& world, std::string_view templateName,
                                  GameObject* parent, std::vector<ContentError>& errors);

// A scene's root objects under `parent` (roots when null) and its settings blocks; false (with errors
// appended, nothing left active) when it fails.
bool BuildSceneObjects(Content& content, World& world, const ContentDocument& scene, GameObject* parent,
                       std::map<std::string, std::unique_ptr<DataAsset>, std::less<>>& settings,
                       std::vector<ContentError>& errors);

}  // namespace detail
}  // namespace engine
