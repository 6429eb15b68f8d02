#pragma once
// Data assets: typed records authored as one JSON file each under content/assets/ (sub-folders are
// free). The file name without ".json" is the asset's name and id; names are unique across all assets.
//
//   content/assets/weapons/Sword.json
//     { "type": "WeaponData", "fields": { "damage": 7, "spread": 1, "damageTemplate": "SwordHit" } }
//
//   class WeaponData : public ItemData {
//    public:
//     int damage = 0;
//     int spread = 1;
//     engine::TemplateRef<> damageTemplate;
//     void VisitFields(engine::FieldVisitor& v) override {
//       ItemData::VisitFields(v);
//       ARENA_FIELD(v, damage); ARENA_FIELD(v, spread); ARENA_FIELD(v, damageTemplate);
//     }
//   };
//   ARENA_REGISTER_ASSET(WeaponData, ItemData);   // once, in the .cpp; the base is DataAsset or registered
//
// Every World has its own instances (a rule may change its asset while it runs), reached through
// world.Service<engine::Content>(): Find<WeaponData>("Sword"), All<ItemData>() (derived types included,
// ordered by name). Fields missing from "fields" keep the constructor defaults; unknown fields, values
// of the wrong kind and dangling references are errors. Another asset is referenced by name with an
// AssetRef<T> field (engine/content/AssetRef.h), a template with a TemplateRef<T> field.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class FieldVisitor;

class DataAsset {
 public:
  DataAsset() = default;
  DataAsset(const DataAsset&) = delete;
  DataAsset& operator=(const DataAsset&) = delete;
  virtual ~DataAsset() = default;

  // The asset's name: its file name without extension, and its id.
  const std::string& name() const { return name_; }
  // The registered type name ("WeaponData"), or "" for an unregistered type.
  std::string_view TypeName() const;

  // Authored fields; overrides call the base first, then visit their own fields with ARENA_FIELD.
  virtual void VisitFields(FieldVisitor&) {}

 private:
  friend class Content;
  std::string name_;
};

// Asset types by name, filled during static initialisation by ARENA_REGISTER_ASSET and only read
// afterwards.
class AssetTypes {
 public:
  using Factory = std::unique_ptr<DataAsset> (*)();

  // `factory` is null for abstract types, which can be bases and field types but not files.
  static void Register(std::string name, std::string base, std::type_index type, Factory factory);
  static bool Has(std::string_view name);
  static bool IsAbstract(std::string_view name);
  // nullptr for unknown and abstract types.
  static std::unique_ptr<DataAsset> Create(std::string_view name);
  // True when `type` is `base` or derives from it through registered bases ("DataAsset" is the root).
  static bool IsA(std::string_view type, std::string_view base);
  // Registered name of a type, or "" when it is not registered.
  static std::string_view NameOf(std::type_index type);
  static std::string_view NameOf(const DataAsset& asset);
  static std::vector<std::string> Names();
};

namespace detail {
struct AssetRegistrar {
  AssetRegistrar(const char* name, const char* base, std::type_index type, AssetTypes::Factory factory) {
    AssetTypes::Register(name, base, type, factory);
  }
};
template <typename T>
AssetTypes::Factory AssetFactory() {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else {
    return []() -> std::unique_ptr<DataAsset> { return std::make_unique<T>(); };
  }
}
}  // namespace detail

}  // namespace engine

#define ARENA_REGISTER_ASSET(Class, Base)                                                        \
  static_assert(std::is_base_of_v<::engine::DataAsset, Class> && std::is_base_of_v<Base, Class>, \
                #Class " must derive from " #Base);                                              \
  static const ::engine::detail::AssetRegistrar arenaAssetRegistrar_##Class(                     \
      #Class, #Base, std::type_index(typeid(Class)), ::engine::detail::AssetFactory<Class>())
