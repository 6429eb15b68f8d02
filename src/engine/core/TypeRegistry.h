#pragma once
// Component types by name, so content can create them and Instantiate can clone them. Each component
// class registers once in its .cpp with ARENA_REGISTER_COMPONENT(Class); the table is filled during
// static initialisation and only read afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Component;

class TypeRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  // hooks: Component::HooksOf<the type>(), given to every component made by name.
  static void RegisterComponent(std::string name, std::type_index type, Factory factory, uint8_t hooks);
  // nullptr when no component type has that name.
  static std::unique_ptr<Component> CreateComponent(std::string_view name);
  static bool HasComponent(std::string_view name);
  // The registered name of a component's dynamic type, or "" when unregistered.
  static std::string_view NameOf(const Component& c);
  static std::vector<std::string> ComponentNames();
};

namespace detail {
struct ComponentRegistrar {
  ComponentRegistrar(const char* name, std::type_index type, TypeRegistry::Factory f, uint8_t hooks) {
    TypeRegistry::RegisterComponent(name, type, std::move(f), hooks);
  }
};
}  // namespace detail

}  // namespace engine

#define ARENA_REGISTER_COMPONENT_AS(Class, Name)                                          \
  static const ::engine::detail::ComponentRegistrar arenaComponentRegistrar_##Class(      \
      Name, std::type_index(typeid(Class)),                                               \
      []() -> std::unique_ptr<::engine::Component> { return std::make_unique<Class>(); }, \
      ::engine::Component::HooksOf<Class>())
#define ARENA_REGISTER_COMPONENT(Class) ARENA_REGISTER_COMPONENT_AS(Class, #Class)
