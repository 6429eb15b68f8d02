#pragma once
// TemplateRef<T>: a field that refers to a template by name (see Content.h for the template format).
//
//   engine::TemplateRef<CharacterEntity> characterTemplate;   // "characterTemplate": "Character"
//   engine::TemplateRef<> muzzleEffect;                        // any template
//   ARENA_FIELD(v, characterTemplate);
//   CharacterEntity* c = characterTemplate.Instantiate(world(), position, rotation);
//
// In content the value is the template's name (or null / "" for none). With a component type T the
// template's root must carry a T (or a type derived from it); otherwise, or for an unknown name,
// loading reports an error with the field's path.
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

template <typename T = GameObject>
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string templateName) : name_(std::move(templateName)) {}

  const std::string& name() const { return name_; }
  bool empty() const { return name_.empty(); }
  explicit operator bool() const { return !name_.empty(); }
  bool operator==(const TemplateRef& other) const { return name_ == other.name_; }

  // A new, independent instance (its Awake/OnEnable have run, unless inside a ConstructionScope): the
  // root object, or the root's T. nullptr, with the reason logged, when there is nothing to build.
  T* Instantiate(World& world, GameObject* parent = nullptr) const {
    return Typed(world, empty() ? nullptr : world.InstantiateTemplate(name_, parent));
  }
  T* Instantiate(World& world, const Vec3& position, const Quat& rotation,
                 GameObject* parent = nullptr) const {
    return Typed(world, empty() ? nullptr : world.InstantiateTemplate(name_, position, rotation, parent));
  }

  void VisitField(FieldVisitor& v, std::string_view fieldName) {
    ReferenceAccess r;
    r.kind = ReferenceAccess::Kind::Template;
    r.get = [this] { return name_; };
    r.set = [this](const std::string& text) {
      name_ = text;
      return true;
    };
    if constexpr (!std::is_same_v<T, GameObject>)
      r.acceptsRoot = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    v.Reference(fieldName, r);
  }

 private:
  T* Typed(World& world, GameObject* root) const {
    if (empty()) Log::Error("[TemplateRef] instantiating an empty template reference");
    if constexpr (std::is_same_v<T, GameObject>) {
      return root;
    } else {
      if (!root) return nullptr;
      if (T* typed = root->GetComponent<T>()) return typed;
      Log::Error("[TemplateRef] template \"{}\" has no component of the expected type on its root", name_);
      world.Destroy(root);
      return nullptr;
    }
  }

  std::string name_;
};

}  // namespace engine
