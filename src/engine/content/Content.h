#pragma once
// A World's content: its data assets, its templates and its scenes, built from a ContentLibrary.
// Reach it as world.Service<engine::Content>(); the client set-up attaches the library.
//
// Templates (content/templates/<Name>.json) are an object tree; scenes (content/scenes/<Name>.json)
// hold root objects and scene settings. Both use the same object node:
//
//   {
//     "name": "Player",             // default: the template's name (or "GameObject")
//     "template": "Character",      // optional: build this template here, then apply the rest
//     "active": true, "tag": "Player", "layer": 8,
//     "position": [0, 1, 0],        // local pose; rotation is Euler degrees [x, y, z]
//     "rotation": [0, 90, 0],       //   or a quaternion [x, y, z, w]
//     "scale": [1, 1, 1],
//     "components": [ { "type": "Rigidbody", "enabled": true, "fields": { "mass": 2 } } ],
//     "children": [ { "name": "Body" } ],
//     "overrides": {                // only with "template"; keys are paths inside the instance:
//       "Body/Head:MeshRenderer": { "color": "#ff0000" },  // fields of its first MeshRenderer
//       ":CharacterEntity": { "maxHp": 150 },              // "" is the instance's root
//       "Body/Shield": { "active": false }                 // name, tag, layer, active, pose
//     }
//   }
//
//   scene file: { "settings": { "PhysicsSettings": { "gravity": [0, -9.81, 0] } }, "objects": [ ...nodes ] }
//
// Scene settings blocks are named by a registered data-asset type and read into one (SceneSettings<T>()).
// Component types in "type" and in override keys are registered names, matched exactly.
// Reference fields are written as text: an object by path ("Canvas/Panel/Button"), a component by path
// and type ("Canvas/Panel:Button", or just the path for the first component of the field's type). In a
// scene a path starts at a root object's name; inside a template it is relative to the template's root,
// "." being the root itself. A path names the objects as the file that writes it built them (renames by
// an enclosing file do not break a template's references), and a reference written in an instance's
// overrides is read in the scope of the file that writes it. Assets and templates are referenced by name.
//
// Every instance is built afresh from the template's JSON, so instances share nothing with each other
// or with the template. Overrides apply outermost last (a scene's override beats a template's own value).
// Awake/OnEnable of the new components run after all fields of the instance are set. A template that
// contains itself, an unknown type or field, a value of the wrong kind or a dangling reference fails the
// build with the file, the JSON path and the field; nothing half-built stays active.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentError.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/DataAsset.h"
#include "engine/core/Fields.h"
#include "engine/math/Math.h"

namespace engine {

class World;
class GameObject;

class Content {
 public:
  Content();
  ~Content();
  Content(const Content&) = delete;
  Content& operator=(const Content&) = delete;

  // Makes `library` the World's content: creates every data asset (fields and references resolved),
  // registers the library's scenes with the World and sets its build order, and lets
  // World::InstantiateTemplate build templates. Answers false, with every problem in `errors` (and
  // logged when `errors` is null), when the library has errors or an asset cannot be read; the assets
  // that could be read stay available.
  bool Attach(World& world, std::shared_ptr<const ContentLibrary> library,
              std::vector<ContentError>* errors = nullptr);
  const ContentLibrary* library() const { return library_.get(); }

  // Validation: while building, also check that every sound name stays inside sounds/ and answers a
  // file there, and that every scene name is a scene of the library (the runtime only finds out when
  // it loads them). Set before Attach.
  void SetCheckContentNames(bool check) { checkNames_ = check; }
  // Whether `name` of that kind resolves; false with the reason otherwise.
  bool CheckContentName(ContentNameKind kind, const std::string& name, std::string& error) const;
  bool checksContentNames() const { return checkNames_; }

  // ------------------------------------------------------------------------------------- assets
  DataAsset* FindAsset(std::string_view name) const;
  // nullptr also when the asset's type is not `type` or derived from it.
  DataAsset* FindAsset(std::string_view type, std::string_view name) const;
  template <typename T>
  T* Find(std::string_view name) const {
    return dynamic_cast<T*>(FindAsset(name));
  }
  // Every asset that is a T (derived types included), ordered by name.
  template <typename T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (auto& [name, asset] : assets_)
      if (auto* typed = dynamic_cast<T*>(asset.get())) out.push_back(typed);
    return out;
  }
  std::vector<DataAsset*> AllAssets() const;
  // An asset made in code (tests, generated data); replaces one of the same name.
  template <typename T>
  T* Add(std::string name) {
    return static_cast<T*>(AddAsset(std::make_unique<T>(), std::move(name)));
  }
  DataAsset* AddAsset(std::unique_ptr<DataAsset> asset, std::string name);

  // ---------------------------------------------------------------------------------- templates
  bool HasTemplate(std::string_view name) const;
  // A new instance of the template under `parent` (a root when null). Its components' Awake/OnEnable
  // run before this returns, unless inside a World::ConstructionScope. nullptr when it cannot be built:
  // the errors are logged, or added to `errors`.
  GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr);
  GameObject* Instantiate(std::string_view templateName, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  GameObject* Instantiate(std::string_view templateName, GameObject* parent,
                          std::vector<ContentError>& errors);

  // ------------------------------------------------------------------------------------- scenes
  // Builds a scene's root objects into the World (under `parent` when given: validation builds under
  // an inactive holder so nothing runs). World::LoadScene calls this for the library's scenes.
  bool BuildScene(std::string_view sceneName, std::vector<ContentError>& errors,
                  GameObject* parent = nullptr);
  // The settings block of type T of the scene built last, or nullptr when it has none.
  template <typename T>
  T* SceneSettings() const {
    auto it = sceneSettings_.find(AssetTypes::NameOf(std::type_index(typeid(T))));
    return it == sceneSettings_.end() ? nullptr : dynamic_cast<T*>(it->second.get());
  }

 private:
  friend class ContentBuilder;
  World* world_ = nullptr;
  bool checkNames_ = false;
  std::shared_ptr<const ContentLibrary> library_;
  std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> assets_;
  std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> sceneSettings_;
};

}  // namespace engine
