/*
 * Changes a game object's layer and active flag and attaches its components, leaving the world to
 * refresh the subtree or register the new component afterwards.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name)
    : world_(world), transform_(*this, world.transformChanges_), name_(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::IsDestroying(const Component& c) {
  return c.destroying_;
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > MAX_LAYER) {
    Log::Error("[GameObject] layer {} of {} is outside 0..{}", layer, name_, MAX_LAYER);
    return;
  }
  layer_ = layer;
}

void GameObject::SetActive(bool active) {
  // Setting the same value again stops here, so the subtree isn't refreshed twice.
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  world_.RefreshSubtree(this);
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  Component* c = component.get();
  // The back pointer, hook bits and ownership are all in place before RegisterComponent, because
  // Awake and OnEnable may run before this method returns.
  c->gameObject_ = this;
  componentHooks_ |= c->hooks_;
  // Most objects carry a few components: room for them at once instead of growing one by one.
  if (components_.empty()) components_.reserve(4);
  components_.push_back(std::move(component));
  world_.RegisterComponent(c);
  return c;
}

}  // namespace engine
