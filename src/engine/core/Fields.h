#pragma once
// Authored fields, declared once per component or record type and walked by visitors that load them
// from content, write them out, clone them and validate them.
//
//   struct Wave { int count = 3; float delay = 1; void VisitFields(engine::FieldVisitor& v) {
//     ARENA_FIELD(v, count); ARENA_FIELD(v, delay); } };
//   ARENA_ENUM(Team, None, A, B)
//
// Supported: bool, integers, float, double, string, Vec2/3/4, Quat, Color, enums declared with
// ARENA_ENUM, records with a VisitFields member, std::vector and std::map<std::string, T> of these,
// and references (objects, components, assets, templates, textures) through Reference: Ref<GameObject>
// and Ref<SomeComponent> fields directly, assets, templates and textures through engine/content's
// AssetRef, TemplateRef and TextureRef. A field missing from the source keeps its constructor default. An
// empty name stands for the current node (an array element or a map value).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {

class GameObject;
class Component;
class DataAsset;

struct EnumEntry {
  std::string name;
  int value;
};

class FieldVisitor;

// What a text field names that the content must provide: a sound file under sounds/ or a scene.
enum class ContentNameKind : uint8_t { Sound, Scene };

struct ArrayAccess {
  std::function<size_t()> size;
  std::function<void(size_t)> resize;
  std::function<void(size_t, FieldVisitor&)> visitElement;
};

struct MapAccess {
  std::function<std::vector<std::string>()> keys;
  std::function<void()> clear;
  // Visits the value under key (created with its default first when missing).
  std::function<void(const std::string&, FieldVisitor&)> visitValue;
};

// What a reference points at; the member of the reference's kind is set (all null = none).
struct ReferenceTarget {
  GameObject* object = nullptr;
  Component* component = nullptr;
  DataAsset* asset = nullptr;
};

// A reference field: how it is written in content (a name or path) and how to resolve it.
struct ReferenceAccess {
  // Templates and textures are written and set by name alone.
  enum class Kind { Object, Component, Asset, Template, Texture };
  Kind kind = Kind::Object;
  std::string_view targetType;                  // component or asset type name, if any
  std::function<std::string()> get;             // current reference as authored text ("" = none)
  std::function<bool(const std::string&)> set;  // false when the text cannot be resolved
  // Direct access for the kinds that point at live things (objects, components, assets): content binds
  // what it resolved, Instantiate carries references over to clones. bind answers false when the
  // target has the wrong type for the field. Unset for templates and textures, which are names.
  std::function<ReferenceTarget()> target;
  std::function<bool(const ReferenceTarget&)> bind;
  // Templates: whether a component on a template's root satisfies the field (unset = any template).
  std::function<bool(const Component&)> acceptsRoot;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Value(std::string_view name, bool& v) = 0;
  virtual void Value(std::string_view name, int64_t& v) = 0;
  // An integer field narrower than 64 bits, or one with authored bounds: reading a value outside
  // [min, max] is an error. Visitors that only copy values take it as a plain integer.
  virtual void Integer(std::string_view name, int64_t& v, int64_t min, int64_t max) {
    (void)min;
    (void)max;
    Value(name, v);
  }
  virtual void Value(std::string_view name, double& v) = 0;
  virtual void Value(std::string_view name, std::string& v) = 0;
  // A text naming a sound or a scene; checked against the content where that is asked for
  // (validation). Visitors that only copy values take it as plain text.
  virtual void ContentName(std::string_view name, std::string& v, ContentNameKind kind) {
    (void)kind;
    Value(name, v);
  }
  virtual void Value(std::string_view name, Vec2& v) = 0;
  virtual void Value(std::string_view name, Vec3& v) = 0;
  virtual void Value(std::string_view name, Vec4& v) = 0;
  virtual void Value(std::string_view name, Quat& v) = 0;
  virtual void Value(std::string_view name, Color& v) = 0;
  virtual void Enum(std::string_view name, int& value, std::span<const EnumEntry> entries) = 0;
  virtual void Record(std::string_view name, const std::function<void(FieldVisitor&)>& visitFields) = 0;
  virtual void Array(std::string_view name, const ArrayAccess& array) = 0;
  virtual void Map(std::string_view name, const MapAccess& map) = 0;
  virtual void Reference(std::string_view name, const ReferenceAccess& ref) = 0;
};

namespace detail {
std::vector<EnumEntry> ParseEnumEntries(const char* text);

template <typename T, typename = void>
struct HasVisitFields : std::false_type {};
template <typename T>
struct HasVisitFields<T, std::void_t<decltype(std::declval<T&>().VisitFields(std::declval<FieldVisitor&>()))>>
    : std::true_type {};
template <typename T, typename = void>
struct HasEnumNames : std::false_type {};
template <typename T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames(std::declval<T>()))>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsStringMap : std::false_type {};
template <typename T, typename C, typename A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};
// How a referenced object or component is written: "Root/Child" or "Root/Child:Type".
std::string ReferencePath(const GameObject* object);
std::string ReferencePath(const Component* component);
// Types that know how to visit themselves (references, asset handles) provide VisitField.
template <typename T, typename = void>
struct HasVisitField : std::false_type {};
template <typename T>
struct HasVisitField<T, std::void_t<decltype(std::declval<T&>().VisitField(
                            std::declval<FieldVisitor&>(), std::string_view()))>> : std::true_type {};

// A Ref<GameObject> or Ref<SomeComponent> field: a path inside the same scene or template.
template <typename U>
void VisitRef(FieldVisitor& v, std::string_view name, Ref<U>& field) {
  ReferenceAccess r;
  r.kind = std::is_same_v<U, GameObject> ? ReferenceAccess::Kind::Object : ReferenceAccess::Kind::Component;
  r.get = [&field] { return field ? ReferencePath(field.Get()) : std::string(); };
  // Only "none" can be set from text alone; paths need the content loader's scope.
  r.set = [&field](const std::string& text) {
    if (!text.empty()) return false;
    field.Reset();
    return true;
  };
  r.target = [&field] {
    ReferenceTarget t;
    if constexpr (std::is_same_v<U, GameObject>)
      t.object = field.Get();
    else
      t.component = field.Get();
    return t;
  };
  r.bind = [&field](const ReferenceTarget& t) {
    if constexpr (std::is_same_v<U, GameObject>) {
      field = Ref<U>(t.object);
    } else {
      if (!t.component) {
        field.Reset();
        return true;
      }
      U* typed = dynamic_cast<U*>(t.component);
      if (!typed) return false;
      field = Ref<U>(typed);
    }
    return true;
  };
  v.Reference(name, r);
}
}  // namespace detail

template <typename T>
void Visit(FieldVisitor& v, std::string_view name, T& field) {
  if constexpr (std::is_same_v<T, bool>) {
    v.Value(name, field);
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(detail::HasEnumNames<T>::value, "declare the enum with ARENA_ENUM");
    int raw = static_cast<int>(field);
    v.Enum(name, raw, EnumNames(T{}));
    field = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T>) {
    int64_t wide = static_cast<int64_t>(field);
    if constexpr (sizeof(T) < sizeof(int64_t))
      v.Integer(name, wide, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    else
      v.Value(name, wide);
    field = static_cast<T>(wide);
  } else if constexpr (std::is_floating_point_v<T>) {
    double wide = static_cast<double>(field);
    v.Value(name, wide);
    field = static_cast<T>(wide);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                       std::is_same_v<T, Vec4> || std::is_same_v<T, Quat> || std::is_same_v<T, Color>) {
    v.Value(name, field);
  } else if constexpr (detail::IsRef<T>::value) {
    detail::VisitRef(v, name, field);
  } else if constexpr (detail::HasVisitField<T>::value) {
    field.VisitField(v, name);
  } else if constexpr (detail::IsVector<T>::value) {
    ArrayAccess a;
    a.size = [&field] { return field.size(); };
    a.resize = [&field](size_t n) { field.resize(n); };
    a.visitElement = [&field](size_t i, FieldVisitor& sub) {
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        bool b = field[i];
        Visit(sub, "", b);
        field[i] = b;
      } else {
        Visit(sub, "", field[i]);
      }
    };
    v.Array(name, a);
  } else if constexpr (detail::IsStringMap<T>::value) {
    MapAccess m;
    m.keys = [&field] {
      std::vector<std::string> k;
      for (auto& [key, value] : field) k.push_back(key);
      return k;
    };
    m.clear = [&field] { field.clear(); };
    m.visitValue = [&field](const std::string& key, FieldVisitor& sub) { Visit(sub, "", field[key]); };
    v.Map(name, m);
  } else if constexpr (detail::HasVisitFields<T>::value) {
    v.Record(name, [&field](FieldVisitor& sub) { field.VisitFields(sub); });
  } else {
    static_assert(sizeof(T) == 0, "this field type cannot be authored");
  }
}

// An integer field with authored bounds (a price is never negative), within its type's own range.
template <typename T>
void VisitInRange(FieldVisitor& v, std::string_view name, T& field, int64_t min, int64_t max) {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool> && sizeof(T) < sizeof(int64_t),
                "bounds are for integer fields up to 32 bits");
  int64_t wide = static_cast<int64_t>(field);
  v.Integer(name, wide, std::max<int64_t>(min, std::numeric_limits<T>::min()),
            std::min<int64_t>(max, std::numeric_limits<T>::max()));
  field = static_cast<T>(wide);
}

}  // namespace engine

#define ARENA_FIELD(visitor, field) ::engine::Visit(visitor, #field, field)
#define ARENA_FIELD_RANGE(visitor, field, min, max) ::engine::VisitInRange(visitor, #field, field, min, max)
// A text field naming a sound or a scene (engine::ContentNameKind::...).
#define ARENA_FIELD_NAMING(visitor, field, kind) \
  (visitor).ContentName(#field, field, ::engine::ContentNameKind::kind)
#define ARENA_FIELD_AS(visitor, field, name) ::engine::Visit(visitor, name, field)

// enum class Name { ... } with its names for content.
#define ARENA_ENUM(Name, ...)                                   \
  enum class Name { __VA_ARGS__ };                              \
  inline std::span<const ::engine::EnumEntry> EnumNames(Name) { \
    static const std::vector<::engine::EnumEntry> entries =     \
        ::engine::detail::ParseEnumEntries(#__VA_ARGS__);       \
    return entries;                                             \
  }
