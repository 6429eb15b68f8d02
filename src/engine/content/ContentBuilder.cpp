/*
 * Turns the JSON trees of templates and scenes into live GameObjects in two passes. BuildNode
 * walks the nodes, creates objects and components, applies names and poses, and queues each block
 * of component fields together with the Scope its references are written in. ReadFields then reads
 * the queue, when the objects a reference may name exist and are indexed; both entry points keep
 * that order. Problems are appended to one shared error list instead of stopping at the first, and
 * a build that lengthened the list discards its root objects. Data assets and scene settings go
 * through the same Resolve, but without a Scope.
 */
#include "engine/content/ContentBuilder.h"

#include <algorithm>
#include <deque>

#include "engine/content/Content.h"
#include "engine/content/ContentLibraryData.h"
#include "engine/content/DataAsset.h"
#include "engine/content/SceneSettingsBlock.h"
#include "engine/core/Component.h"
#include "engine/core/FieldJson.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine::detail {

using nlohmann::json;

namespace {

// Deeper trees are authoring mistakes (or hostile files) and would only exhaust the stack.
constexpr int MAX_NESTING = 64;
// Template instances one build may make: a few templates each using the next twice would otherwise
// multiply to millions of objects.
constexpr size_t MAX_TEMPLATE_INSTANCES = 10000;

// Where the paths of reference fields and overrides are looked up: inside one template instance, or in a
// scene. Paths name objects as the scope's own file built them, so an enclosing file renaming an object
// of the instance does not break the template's references.
struct Scope {
  // Set for a template's scope and left null for a scene's, which has many roots; FindInScope
  // tells the two apart by it.
  GameObject* root = nullptr;
  std::string description;
  std::map<std::string, GameObject*, std::less<>> index;  // path → object; "." is a template's root

  // The root's own name is left out of the paths: a root with a child Body that holds Head gives
  // ".", "Body" and "Body/Head". An instance can therefore be renamed without changing any path.
  void IndexTemplate() {
    index.clear();
    index.emplace(".", root);
    for (auto* child : root->transform().children()) Add(child, "");
  }
  // Here paths do start at a root's name, such as "Canvas/Panel". The roots are passed in, so when
  // the scene is built under a holder the holder's name does not enter the paths.
  void IndexScene(const std::vector<GameObject*>& roots) {
    index.clear();
    for (auto* r : roots) Add(r, "");
  }

 private:
  void Add(GameObject* o, const std::string& prefix) {
    const std::string path = prefix.empty() ? o->name() : prefix + "/" + o->name();
    index.emplace(path, o);  // the first of same-named siblings wins, as in Transform::Find
    for (auto* child : o->transform().children()) Add(child, path);
  }
};

// "Body/Head:Renderer" → ("Body/Head", "Renderer"); "Body" → ("Body", "").
std::pair<std::string, std::string> SplitReference(const std::string& text) {
  // The last colon splits, so an object whose name holds a colon can still be named when a type
  // follows: "Door:1:Light" gives "Door:1" and "Light".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return {text, ""};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

GameObject* FindInScope(const Scope& scope, const std::string& path) {
  // An empty path means the template's root, so the override key ":CharacterEntity" looks up ".".
  // In a scene scope root is null and the empty path is looked up as it stands.
  auto it = scope.index.find(path.empty() && scope.root ? std::string(".") : path);
  return it == scope.index.end() ? nullptr : it->second;
}

// Whether a component on the template's root (its own, or those of the templates it builds on) passes.
bool TemplateRootAccepts(const ContentLibraryData& lib, const std::string& name,
                         const std::function<bool(const Component&)>& accepts) {
  // Works on the JSON alone, without building the template: its own components are tried first,
  // then those of the template it is based on, and so on. The depth limit also ends the walk when
  // templates name each other in a circle.
  const json* node = nullptr;
  if (auto it = lib.templates.find(name); it != lib.templates.end()) node = &it->second.json;
  for (int depth = 0; node && node->is_object() && depth < MAX_NESTING; ++depth) {
    // Each type is tested on a throwaway component that is never attached to an object. Malformed
    // or unknown entries are passed over here; AddComponent reports them when the template is
    // built.
    if (auto comps = node->find("components"); comps != node->end() && comps->is_array())
      for (auto& c : *comps)
        if (c.is_object() && c.contains("type") && c["type"].is_string())
          if (auto probe = TypeRegistry::CreateComponent(c["type"].get<std::string>());
              probe && accepts(*probe))
            return true;
    auto base = node->find("template");
    if (base == node->end() || !base->is_string()) break;
    // A base that does not exist makes node null, which ends the loop with a refusal.
    auto it = lib.templates.find(base->get<std::string>());
    node = it == lib.templates.end() ? nullptr : &it->second.json;
  }
  return false;
}

// Answers whether the reference was set. Names of assets, templates and textures are global and
// are settled inside the switch; object and component references fall out of it because they need
// a scope.
bool Resolve(const Content& content, const Scope* scope, const ReferenceAccess& ref, const std::string& text,
             std::string& error) {
  switch (ref.kind) {
    case ReferenceAccess::Kind::Asset: {
      DataAsset* asset = content.FindAsset(text);
      if (!asset) {
        error = "no asset named \"" + text + "\"";
        return false;
      }
      ReferenceTarget target;
      target.asset = asset;
      // bind both checks the type and stores the pointer, so a refusal here means the asset exists
      // but has the wrong type.
      if (!ref.bind || !ref.bind(target)) {
        error = "asset \"" + text + "\" is a " + std::string(asset->TypeName()) + ", not a " +
                (ref.targetType.empty() ? std::string("type this field takes") : std::string(ref.targetType));
        return false;
      }
      return true;
    }
    case ReferenceAccess::Kind::Template: {
      if (!content.HasTemplate(text)) {
        error = "no template named \"" + text + "\"";
        return false;
      }
      // Without acceptsRoot the field takes any template, and its existence is enough.
      if (ref.acceptsRoot && !TemplateRootAccepts(content.library()->data(), text, ref.acceptsRoot)) {
        error = "template \"" + text + "\" has no component of the type this field takes on its root";
        return false;
      }
      return ref.set(text);
    }
    case ReferenceAccess::Kind::Texture: {
      if (!content.library()->HasTexture(text)) {
        error = "no texture named \"" + text + "\" (content/textures/" + text + ".png is missing)";
        return false;
      }
      return ref.set(text);
    }
    case ReferenceAccess::Kind::Object:
    case ReferenceAccess::Kind::Component:
      break;
  }
  // Tested after the switch so that a data asset, which has no scope, can still refer to other
  // assets, templates and textures.
  if (!scope) {
    error = "a data asset cannot refer to scene objects (\"" + text + "\")";
    return false;
  }
  if (!ref.bind) {
    error = "this reference cannot be set";
    return false;
  }
  auto [objectPath, typeName] = SplitReference(text);
  GameObject* object = FindInScope(*scope, objectPath);
  if (!object) {
    error = "dangling reference: no object \"" + objectPath + "\" in " + scope->description;
    return false;
  }
  if (ref.kind == ReferenceAccess::Kind::Object) {
    if (!typeName.empty()) {
      error = "an object reference names no component (\"" + text + "\")";
      return false;
    }
    ReferenceTarget target;
    target.object = object;
    return ref.bind(target);
  }
  // With a type name, the first component of exactly that name decides, and a refusal by bind is
  // final. Without one, each component is offered in turn until bind accepts: "Canvas/Panel" on a
  // Button field passes over the components that are not Buttons.
  for (auto& c : object->components()) {
    if (!typeName.empty() && c->TypeName() != typeName) continue;
    ReferenceTarget target;
    target.component = c.get();
    if (ref.bind(target)) return true;
    if (!typeName.empty()) {
      error = "component " + typeName + " of \"" + objectPath + "\" is not of the type this field takes";
      return false;
    }
  }
  error = typeName.empty()
              ? "dangling reference: \"" + objectPath + "\" has no component of the type this field takes"
              : "dangling reference: \"" + objectPath + "\" has no component " + typeName;
  return false;
}

void AddFieldErrors(const std::vector<FieldError>& found, const std::string& file,
                    std::vector<ContentError>& errors) {
  for (auto& e : found) errors.push_back({file, e.path, FieldOfPath(e.path), e.message});
}

// Holds the state of one build. It keeps references to the content, its library, the World and the
// error list, and raw pointers into the JSON documents, so all of them must outlive it.
class Builder {
 public:
  Builder(Content& content, World& world, std::vector<ContentError>& errors)
      : content_(content), lib_(content.library()->data()), world_(world), errors_(errors) {}

  // The reference stays valid while more scopes are added. The new scope is empty: its index must
  // be filled before ReadFields looks up a path in it.
  Scope& NewScope(std::string description) {
    Scope& s = scopes_.emplace_back();
    s.description = std::move(description);
    return s;
  }

  // One object node (and its subtree) under `parent`; nullptr when nothing could be created.
  GameObject* BuildNode(const json& node, const std::string& file, const std::string& path,
                        GameObject* parent, Scope& scope, const std::string& defaultName, bool scopeRoot,
                        int depth) {
    // Once the instance limit is passed, each remaining node is turned away before it creates
    // anything, so the recursion unwinds quickly.
    if (tooManyInstances_) return nullptr;
    // Children and template expansions both add a level. Counting starts at 0, so a node at depth
    // 64 is still built and one at 65 is refused.
    if (depth > MAX_NESTING) {
      Error(file, path, "objects and templates nest deeper than " + std::to_string(MAX_NESTING) + " levels");
      return nullptr;
    }
    if (!node.is_object()) {
      Error(file, path, "expected an object node, found " + DescribeJsonKind(node));
      return nullptr;
    }
    CheckKeys(file, path, node,
              {"name", "template", "active", "tag", "layer", "position", "rotation", "scale", "components",
               "children", "overrides"});
    GameObject* object = nullptr;
    Scope* inner = nullptr;
    if (auto t = node.find("template"); t != node.end()) {
      if (!t->is_string()) {
        Error(file, path + "/template", "expected a template name, found " + DescribeJsonKind(*t));
        return nullptr;
      }
      const std::string name = t->get<std::string>();
      auto doc = lib_.templates.find(name);
      if (doc == lib_.templates.end()) {
        Error(file, path + "/template", "no template named \"" + name + "\"");
        return nullptr;
      }
      // The stack holds just the templates now being expanded, so using one twice side by side is
      // fine. If A uses B and B uses A, the stack is A, B when A comes up again, and the message
      // shows "A > B > A".
      if (std::find(stack_.begin(), stack_.end(), name) != stack_.end()) {
        std::string chain;
        for (auto& s : stack_) chain += s + " > ";
        Error(file, path + "/template", "template \"" + name + "\" contains itself (" + chain + name + ")");
        return nullptr;
      }
      if (++instances_ > MAX_TEMPLATE_INSTANCES) {
        tooManyInstances_ = true;
        return nullptr;
      }
      stack_.push_back(name);
      // The template's content gets its own scope, file and a JSON path starting again at "", so
      // errors inside it point into the template's document and not at the node that used it.
      inner = &NewScope("template \"" + name + "\"");
      object = BuildNode(doc->second.json, doc->second.file, "", parent, *inner, name, true, depth + 1);
      stack_.pop_back();
      // Named once, at the outermost template of the expansion that went over.
      if (tooManyInstances_ && stack_.empty() && !tooManyReported_) {
        tooManyReported_ = true;
        Error(file, path.empty() ? path : path + "/template",
              "template \"" + name + "\" expands to more than " + std::to_string(MAX_TEMPLATE_INSTANCES) +
                  " template instances");
      }
      if (!object) return nullptr;
      // Indexed after the template's file is done with the tree but before this node renames,
      // overrides or extends it. The template's references and the override keys thus see the
      // names the template gave, and objects this node adds as children are not in the index.
      inner->IndexTemplate();
    } else {
      // A name of the wrong kind falls back to the default here; ApplyProperties reports it below.
      const auto n = node.find("name");
      object = world_.CreateObject(n != node.end() && n->is_string() ? n->get<std::string>()
                                   : defaultName.empty()             ? std::string("GameObject")
                                                                     : defaultName,
                                   parent);
    }
    // When a template is based on another one, the scopes of both end up with the same root
    // object.
    if (scopeRoot) scope.root = object;
    // From here on the node's own content goes on top of what its template built. Overrides come
    // before the node's components, so ":Light" finds a Light of the template and not one listed
    // beside the override.
    ApplyProperties(node, file, path, *object);
    if (auto o = node.find("overrides"); o != node.end()) {
      if (!inner)
        Error(file, path + "/overrides", "overrides need a \"template\"");
      else
        ApplyOverrides(*o, file, path + "/overrides", *inner, scope);
    }
    if (auto comps = node.find("components"); comps != node.end()) {
      if (!comps->is_array()) {
        Error(file, path + "/components", "expected an array, found " + DescribeJsonKind(*comps));
      } else {
        for (size_t i = 0; i < comps->size(); ++i)
          AddComponent((*comps)[i], file, path + "/components/" + std::to_string(i), *object, scope);
      }
    }
    if (auto children = node.find("children"); children != node.end()) {
      if (!children->is_array()) {
        Error(file, path + "/children", "expected an array, found " + DescribeJsonKind(*children));
      } else {
        // A child that cannot be built does not stop its siblings, so one run can collect the
        // errors of the whole tree.
        for (size_t i = 0; i < children->size(); ++i)
          BuildNode((*children)[i], file, path + "/children/" + std::to_string(i), object, scope, "", false,
                    depth + 1);
      }
    }
    return object;
  }

  // Second pass: every authored field, in the order the files were met.
  void ReadFields() {
    for (auto& p : pending_) {
      // The component may be gone by now, in which case its fields are skipped.
      Component* c = p.component.Get();
      if (!c) continue;
      FieldReadOptions options;
      options.basePath = p.path;
      const Scope* scope = p.scope;
      options.resolve = [this, scope](const ReferenceAccess& ref, const std::string& text,
                                      std::string& error) {
        return Resolve(content_, scope, ref, text, error);
      };
      if (content_.checksContentNames())
        options.checkName = [this](ContentNameKind kind, const std::string& text, std::string& error) {
          return content_.CheckContentName(kind, text, error);
        };
      // The qualified name reaches the free function; inside the class, the member of the same
      // name would hide it.
      AddFieldErrors(engine::ReadFields(
                         *p.fields, [c](FieldVisitor& v) { c->VisitFields(v); }, options),
                     p.file, errors_);
    }
    pending_.clear();
  }

  void Error(const std::string& file, const std::string& path, const std::string& message) {
    errors_.push_back({file, path, FieldOfPath(path), message});
  }

  // Reports each key outside the list and leaves the object as it is, so a misspelt key becomes an
  // error instead of being silently ignored.
  void CheckKeys(const std::string& file, const std::string& path, const json& object,
                 std::initializer_list<const char*> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it)
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
        Error(file, path + "/" + EscapePointerToken(it.key()), "unknown key \"" + it.key() + "\"");
  }

 private:
  // One block of fields waiting for the second pass. The JSON is pointed at, not copied, and the
  // scope is that of the file which wrote the block, which for an override is not the scope of the
  // component's template.
  struct Pending {
    Ref<Component> component;
    const json* fields;
    const Scope* scope;
    std::string file;
    std::string path;
  };

  // The contents of out can be used only when this answers true. A rotation with five values gives
  // "expected 3 or 4 numbers, found 5 values".
  bool Floats(const json& value, const std::string& file, const std::string& path, size_t minCount,
              size_t maxCount, std::vector<float>& out) {
    if (!value.is_array() || value.size() < minCount || value.size() > maxCount) {
      Error(file, path,
            "expected " +
                (minCount == maxCount ? std::to_string(minCount)
                                      : std::to_string(minCount) + " or " + std::to_string(maxCount)) +
                " numbers, found " +
                (value.is_array() ? std::to_string(value.size()) + " values" : DescribeJsonKind(value)));
      return false;
    }
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_number()) {
        Error(file, path + "/" + std::to_string(i), "expected a number, found " + DescribeJsonKind(value[i]));
        return false;
      }
      out.push_back(value[i].get<float>());
    }
    return true;
  }

  // name, tag, layer, active and the local pose of `object` from `node`.
  void ApplyProperties(const json& node, const std::string& file, const std::string& path,
                       GameObject& object) {
    // Keys that are absent leave the object untouched. Nodes on top of a template and overrides
    // rely on this: { "active": false } keeps the name, layer and pose the template set.
    auto string = [&](const char* key, auto apply) {
      if (auto it = node.find(key); it != node.end()) {
        if (it->is_string())
          apply(it->template get<std::string>());
        else
          Error(file, path + "/" + key, "expected a string, found " + DescribeJsonKind(*it));
      }
    };
    string("name", [&](std::string v) { object.SetName(std::move(v)); });
    string("tag", [&](std::string v) { object.SetTag(std::move(v)); });
    if (auto it = node.find("layer"); it != node.end()) {
      // Fractions are refused, even 2.0. The range is checked in 64 bits before the cast to int,
      // so 4294967297 is reported and does not wrap round to layer 1.
      if (!it->is_number_integer())
        Error(file, path + "/layer", "expected an integer, found " + DescribeJsonKind(*it));
      else if (it->get<int64_t>() < 0 || it->get<int64_t>() > GameObject::MAX_LAYER)
        Error(file, path + "/layer",
              "layer " + std::to_string(it->get<int64_t>()) + " is outside 0.." +
                  std::to_string(GameObject::MAX_LAYER));
      else
        object.SetLayer(static_cast<int>(it->get<int64_t>()));
    }
    if (auto it = node.find("active"); it != node.end()) {
      if (it->is_boolean())
        object.SetActive(it->get<bool>());
      else
        Error(file, path + "/active", "expected a boolean, found " + DescribeJsonKind(*it));
    }
    std::vector<float> f;
    if (auto it = node.find("position"); it != node.end() && Floats(*it, file, path + "/position", 3, 3, f))
      object.transform().SetLocalPosition(Vec3(f[0], f[1], f[2]));
    if (auto it = node.find("rotation"); it != node.end() && Floats(*it, file, path + "/rotation", 3, 4, f)) {
      // The number of values picks the form: three are Euler degrees, four a quaternion. All zeros
      // describe no rotation and cannot be normalised, so they are refused.
      if (f.size() == 3) {
        object.transform().SetLocalRotation(Euler(f[0], f[1], f[2]));
      } else if (f[0] == 0 && f[1] == 0 && f[2] == 0 && f[3] == 0) {
        Error(file, path + "/rotation", "a rotation quaternion cannot be all zeros");
      } else {
        // The file puts w last but the constructor takes it first: [0, 0, 0, 1], no rotation,
        // becomes Quat(1, 0, 0, 0).
        object.transform().SetLocalRotation(Quat(f[3], f[0], f[1], f[2]));
      }
    }
    if (auto it = node.find("scale"); it != node.end() && Floats(*it, file, path + "/scale", 3, 3, f))
      object.transform().SetLocalScale(Vec3(f[0], f[1], f[2]));
  }

  // Targets are looked up in inner, the instance's own names, while references inside the values
  // are read in outer, the scope of the file that writes the override. Object properties take
  // effect at once; component fields wait for the second pass.
  void ApplyOverrides(const json& overrides, const std::string& file, const std::string& path,
                      const Scope& inner, const Scope& outer) {
    if (!overrides.is_object()) {
      Error(file, path, "expected an object, found " + DescribeJsonKind(overrides));
      return;
    }
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      // The key itself can hold a slash, as in "Body/Head:MeshRenderer", so it is escaped to stay
      // one step of the JSON path.
      const std::string at = path + "/" + EscapePointerToken(it.key());
      auto [objectPath, typeName] = SplitReference(it.key());
      GameObject* target = FindInScope(inner, objectPath);
      if (!target) {
        Error(file, at, "no object \"" + objectPath + "\" in " + inner.description);
        continue;
      }
      if (!it->is_object()) {
        Error(file, at, "expected an object, found " + DescribeJsonKind(*it));
        continue;
      }
      if (typeName.empty()) {
        // The shorter key list means an override can change an object but not give it components,
        // children or a template.
        CheckKeys(file, at, *it, {"name", "tag", "layer", "active", "position", "rotation", "scale"});
        ApplyProperties(*it, file, at, *target);
        continue;
      }
      Component* component = nullptr;
      for (auto& c : target->components())
        if (c->TypeName() == typeName) {
          component = c.get();
          break;
        }
      if (!component) {
        Error(file, at, "\"" + objectPath + "\" in " + inner.description + " has no component " + typeName);
        continue;
      }
      // The template queued its own fields while it was being built, so this entry comes later and
      // wins: a template's maxHp of 100 is read first, then the override's 150. The path has no
      // "/fields" because the override's value is itself the block of fields.
      pending_.push_back({Ref<Component>(component), &*it, &outer, file, at});
    }
  }

  void AddComponent(const json& node, const std::string& file, const std::string& path, GameObject& object,
                    const Scope& scope) {
    if (!node.is_object()) {
      Error(file, path, "expected a component object, found " + DescribeJsonKind(node));
      return;
    }
    CheckKeys(file, path, node, {"type", "enabled", "fields"});
    auto type = node.find("type");
    if (type == node.end() || !type->is_string()) {
      // A missing type has no JSON node to point at, so the error names the component entry; a
      // type of the wrong kind is reported at the type itself.
      Error(file, type == node.end() ? path : path + "/type",
            type == node.end() ? "missing \"type\" (the component's type name)"
                               : "expected a type name, found " + DescribeJsonKind(*type));
      return;
    }
    auto component = TypeRegistry::CreateComponent(type->get<std::string>());
    if (!component) {
      Error(file, path + "/type", "unknown component type \"" + type->get<std::string>() + "\"");
      return;
    }
    // Ownership passes to the object, and the plain pointer is kept for the steps below. The
    // component is attached before its fields are read so that references from other objects can
    // find it.
    Component* added = object.AddComponentInstance(std::move(component));
    if (auto enabled = node.find("enabled"); enabled != node.end()) {
      if (enabled->is_boolean())
        added->SetEnabled(enabled->get<bool>());
      else
        Error(file, path + "/enabled", "expected a boolean, found " + DescribeJsonKind(*enabled));
    }
    // The fields are queued because they may refer to objects that come later in the file and do
    // not exist yet.
    if (auto fields = node.find("fields"); fields != node.end())
      pending_.push_back({Ref<Component>(added), &*fields, &scope, file, path + "/fields"});
  }

  Content& content_;
  const ContentLibraryData& lib_;
  World& world_;
  std::vector<ContentError>& errors_;
  std::deque<Scope> scopes_;  // stable addresses: pending fields point at their scope
  // The order matters: when two entries set the same field, the later one stays.
  std::vector<Pending> pending_;
  std::vector<std::string> stack_;  // templates being built, outermost first
  // Not reset between root objects, so all the objects of a scene share one limit.
  size_t instances_ = 0;            // template instances made by this build
  bool tooManyInstances_ = false, tooManyReported_ = false;
};

// A failed build leaves nothing that could wake up: deactivated first, then destroyed.
void Discard(World& world, GameObject* root) {
  if (!root) return;
  root->SetActive(false);
  world.Destroy(root);
}

}  // namespace

// Also reads scene settings blocks. References to other assets are looked up in content straight
// away, so those assets must already be there when this is called.
void ReadAssetFields(const Content& content, DataAsset& asset, const json* fields, const std::string& file,
                     const std::string& path, std::vector<ContentError>& errors) {
  if (!fields) return;
  FieldReadOptions options;
  options.basePath = path;
  options.resolve = [&content](const ReferenceAccess& ref, const std::string& text, std::string& error) {
    // The null scope makes Resolve refuse object and component references.
    return Resolve(content, nullptr, ref, text, error);
  };
  if (content.checksContentNames())
    options.checkName = [&content](ContentNameKind kind, const std::string& text, std::string& error) {
      return content.CheckContentName(kind, text, error);
    };
  AddFieldErrors(ReadFields(
                     *fields, [&asset](FieldVisitor& v) { asset.VisitFields(v); }, options),
                 file, errors);
}

GameObject* BuildTemplateInstance(Content& content, World& world, std::string_view templateName,
                                  GameObject* parent, std::vector<ContentError>& errors) {
  const ContentLibraryData& lib = content.library()->data();
  auto doc = lib.templates.find(templateName);
  if (doc == lib.templates.end()) {
    // The name comes from calling code, not from a document, so there is no file or path to give.
    errors.push_back({"", "", "", "no template named \"" + std::string(templateName) + "\""});
    return nullptr;
  }
  // The caller's list may already hold errors, so success is judged by whether it grew, not by
  // whether it is empty.
  const size_t before = errors.size();
  GameObject* root = nullptr;
  {
    // Holds back Awake and OnEnable of the new components until the block ends, by which time the
    // fields are read or the failed tree is discarded.
    World::ConstructionScope construction(world);
    Builder b(content, world, errors);
    const std::string name(templateName);
    // The outermost template is also on the stack, so it cannot contain itself.
    json wrapper = {{"template", name}};
    // This scope is never indexed. That is enough because the wrapper holds nothing but the
    // template's name, so no queued fields refer to it.
    Scope& outer = b.NewScope("template \"" + name + "\"");
    root = b.BuildNode(wrapper, doc->second.file, "", parent, outer, name, false, 0);
    b.ReadFields();
    // Must stay inside the construction scope: a failed tree has to be inactive before the
    // held-back Awake and OnEnable calls would run.
    if (errors.size() != before) {
      Discard(world, root);
      root = nullptr;
    }
  }
  return root;
}

bool BuildSceneObjects(Content& content, World& world, const ContentDocument& scene, GameObject* parent,
                       std::map<std::string, std::unique_ptr<DataAsset>, std::less<>>& settings,
                       std::vector<ContentError>& errors) {
  const size_t before = errors.size();
  const json& j = scene.json;
  std::vector<GameObject*> roots;
  {
    World::ConstructionScope construction(world);
    Builder b(content, world, errors);
    b.CheckKeys(scene.file, "", j, {"settings", "objects"});
    // Cleared before anything is read, so a failed build does not leave the previous scene's
    // settings behind.
    settings.clear();
    if (auto s = j.find("settings"); s != j.end()) {
      if (!s->is_object()) {
        b.Error(scene.file, "/settings", "expected an object, found " + DescribeJsonKind(*s));
      } else {
        for (auto it = s->begin(); it != s->end(); ++it) {
          const std::string at = "/settings/" + EscapePointerToken(it.key());
          auto block = AssetTypes::Create(it.key());
          if (!block) {
            b.Error(scene.file, at, "unknown scene settings type \"" + it.key() + "\"");
            continue;
          }
          // Counts from this block alone, so an error in one settings block does not keep another
          // from being applied.
          const size_t beforeBlock = errors.size();
          ReadAssetFields(content, *block, &*it, scene.file, at, errors);
          // Blocks that are plain data assets are just stored. The others check themselves and may
          // act on the World, which happens before the scene's objects are built.
          if (auto* acting = dynamic_cast<SceneSettingsBlock*>(block.get())) {
            for (const std::string& problem : acting->Check()) {
              // A problem may begin with the field it concerns: "gravity: too large" from
              // PhysicsSettings is reported at /settings/PhysicsSettings/gravity with the message
              // "too large". Without ": " the whole text is reported at the block.
              const size_t colon = problem.find(": ");
              const std::string field = colon == std::string::npos ? "" : problem.substr(0, colon);
              const std::string path = field.empty() ? at : at + "/" + field;
              errors.push_back({scene.file, path, FieldOfPath(path),
                                colon == std::string::npos ? problem : problem.substr(colon + 2)});
            }
            // Only a real load acts on the World; validation builds under a holder and only checks.
            if (!parent && errors.size() == beforeBlock) acting->Apply(world);
          }
          // Stored under the registered type name, which is the key Content::SceneSettings looks
          // up.
          settings[it.key()] = std::move(block);
        }
      }
    }
    Scope& scope = b.NewScope("scene \"" + scene.name + "\"");
    if (auto objects = j.find("objects"); objects != j.end()) {
      if (!objects->is_array()) {
        b.Error(scene.file, "/objects", "expected an array, found " + DescribeJsonKind(*objects));
      } else {
        for (size_t i = 0; i < objects->size(); ++i)
          if (GameObject* o = b.BuildNode((*objects)[i], scene.file, "/objects/" + std::to_string(i), parent,
                                          scope, "", false, 0))
            roots.push_back(o);
      }
    }
    // Waits until all the roots exist, so an object can refer to one listed after it, and must
    // come before ReadFields, which looks up the paths.
    scope.IndexScene(roots);
    b.ReadFields();
    // Errors in the settings count too, so they also discard the objects. Destroying the roots is
    // enough, since everything else was built beneath them.
    if (errors.size() != before)
      for (GameObject* r : roots) Discard(world, r);
  }
  return errors.size() == before;
}

}  // namespace engine::detail
