#pragma once
// AssetRef<T>: a field that refers to a data asset by name (see DataAsset.h).
//
//   engine::AssetRef<WeaponData> weapon;                 // "weapon": "Sword"
//   std::vector<engine::AssetRef<InGameProductData>> items;  // "items": ["Sword", "RedHat"]
//   ARENA_FIELD(v, weapon); ARENA_FIELD(v, items);
//
// In content the value is the asset's name (or null / "" for none); an asset of another type, or a
// name that no asset has, is an error with the field's path. The handle points at the World's own
// instance of the asset, which lives as long as the World's content.
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/content/DataAsset.h"
#include "engine/core/Fields.h"

namespace engine {

template <typename T>
class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(std::nullptr_t) {}
  AssetRef(T* asset) : asset_(asset) {}

  T* Get() const { return asset_; }
  T* operator->() const { return asset_; }
  T& operator*() const { return *asset_; }
  explicit operator bool() const { return asset_ != nullptr; }
  bool operator==(const AssetRef& other) const { return asset_ == other.asset_; }
  // The asset's name, "" for none.
  std::string_view name() const { return asset_ ? std::string_view(asset_->name()) : std::string_view(); }

  void VisitField(FieldVisitor& v, std::string_view fieldName) {
    ReferenceAccess r;
    r.kind = ReferenceAccess::Kind::Asset;
    r.targetType = AssetTypes::NameOf(std::type_index(typeid(T)));
    r.get = [this] { return std::string(name()); };
    r.set = [this](const std::string& text) {
      if (!text.empty()) return false;
      asset_ = nullptr;
      return true;
    };
    r.target = [this] {
      ReferenceTarget t;
      t.asset = asset_;
      return t;
    };
    r.bind = [this](const ReferenceTarget& t) {
      if (!t.asset) {
        asset_ = nullptr;
        return true;
      }
      T* typed = dynamic_cast<T*>(t.asset);
      if (!typed) return false;
      asset_ = typed;
      return true;
    };
    v.Reference(fieldName, r);
  }

 private:
  T* asset_ = nullptr;
};

}  // namespace engine
