#pragma once
// GameObject: a named scene object with a tag, a layer (0..31), an active flag, a Transform and
// components. Objects are created and owned by their World; keep Ref<GameObject>, not raw pointers,
// across frames.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
class World;

class GameObject : public Object {
 public:
  static constexpr int MAX_LAYER = 31;

  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return world_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  // Layers outside 0..31 are refused (logged) and leave the layer unchanged.
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activating runs Awake (first time) and OnEnable on the subtree's components that become active;
  // deactivating runs OnDisable and stops their routines.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Adds a component; on an active object its Awake and OnEnable run before this returns.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->hooks_ = T::template HooksOf<T>();
    return static_cast<T*>(AddComponentInstance(std::move(component)));
  }
  Component* AddComponentInstance(std::unique_ptr<Component> component);

  template <typename T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDestroying(*c)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !IsDestroying(*c)) out.push_back(t);
    return out;
  }
  // Depth first, this object first; inactive objects only with includeInactive.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* child : transform_.children())
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then its ancestors.
  template <typename T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->transform_.parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Every hook bit (Component::hooks()) that any of its components has, so callers can pass over
  // objects where no component would be called.
  uint8_t componentHooks() const { return componentHooks_; }

  // True between Destroy and the end of the frame that carries it out.
  bool destroying() const { return destroying_; }
  bool dontDestroyOnLoad() const { return persistent_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  static bool IsDestroying(const Component& c);
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto* child : transform_.children()) child->CollectInChildren<T>(out, includeInactive);
  }

  // What every frame and physics step reads comes first, next to the transform's pose.
  World& world_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // kept up to date by SetActive and SetParent
  bool destroying_ = false;
  bool persistent_ = false;
  bool freed_ = false;
  uint8_t componentHooks_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
  std::string tag_ = "Untagged";
};

}  // namespace engine
