/*
 * Turns field visits into JSON reads and writes. The same visit function serves both ways:
 * ReadFields hands it a Reader, which looks each field up in a JSON node and assigns it, and
 * WriteFields hands it a Writer, which stores each field's value. Nested records, arrays and maps
 * get a sub-visitor on the child node. Sub-readers share one error list, so a bad field is
 * reported with its path and reading goes on. A Writer can move references into a side table and
 * write their indices; a Reader given that table as referenceTargets binds them again.
 */
#include "engine/core/FieldJson.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

using nlohmann::json;

// Numbers entries as C++ does: one without "=" takes the previous value plus one, starting at 0.
// "A, B = 4, C" gives A 0, B 4, C 5. Base 0 in stoi also admits hexadecimal, so "0x10" is 16.
std::vector<EnumEntry> detail::ParseEnumEntries(const char* text) {
  std::vector<EnumEntry> out;
  std::string s(text);
  size_t pos = 0;
  int next = 0;
  auto trim = [](std::string t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(t.begin());
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    return t;
  };
  // Without a further comma, comma is s.size() and pos becomes one more than that, which ends the
  // loop. A trailing comma leaves pos equal to s.size(), where substr still works and yields an
  // empty item that is skipped.
  while (pos <= s.size()) {
    size_t comma = s.find(',', pos);
    if (comma == std::string::npos) comma = s.size();
    std::string item = trim(s.substr(pos, comma - pos));
    pos = comma + 1;
    if (item.empty()) continue;
    size_t eq = item.find('=');
    std::string name = trim(item.substr(0, eq));
    if (eq != std::string::npos) next = std::stoi(trim(item.substr(eq + 1)), nullptr, 0);
    out.push_back({name, next++});
  }
  return out;
}

// Walks up the parents and puts each name in front, so Muzzle under Gun under Player gives
// "Player/Gun/Muzzle". Null gives an empty string, which Reader::Reference takes as no reference.
std::string detail::ReferencePath(const GameObject* object) {
  if (!object) return {};
  std::string path = object->name();
  for (const Transform* t = object->transform().parent(); t; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

// Adds the type after a colon, as in "Player/Gun:Collider", to tell the object's components apart
// by type.
std::string detail::ReferencePath(const Component* component) {
  if (!component) return {};
  return ReferencePath(&component->gameObject()) + ":" + std::string(component->TypeName());
}

namespace {

std::string JsonKind(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

// Escapes a key for use as one step of a JSON Pointer path: "a/b~c" becomes "a~1b~0c". Working
// character by character keeps the "~" of an escape from being escaped again.
std::string EscapePointer(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// A field missing from the JSON keeps its present value, so defaults set in code survive. The
// node, options and error list are held by reference and must outlive the reader.
class Reader final : public FieldVisitor {
 public:
  Reader(const json& node, std::string path, const FieldReadOptions& opt, std::vector<FieldError>& errors)
      : node_(node), path_(std::move(path)), opt_(opt), errors_(errors) {}

  // Reports keys of the current object that no field claimed.
  void CheckUnknown() {
    // Find fills seen_ during the visit, so this must run after the fields have been visited.
    if (!opt_.reportUnknownFields || !node_.is_object()) return;
    for (auto it = node_.begin(); it != node_.end(); ++it)
      if (!seen_.count(it.key()))
        Error(path_ + "/" + EscapePointer(it.key()), "unknown field \"" + it.key() + "\"");
  }

  void Value(std::string_view name, bool& v) override {
    if (auto* j = Find(name)) {
      if (j->is_boolean())
        v = j->get<bool>();
      else
        Mismatch(name, *j, "a boolean");
    }
  }
  void Value(std::string_view name, int64_t& v) override {
    if (auto* j = Find(name)) ReadInteger(name, *j, v);
  }
  void Integer(std::string_view name, int64_t& v, int64_t min, int64_t max) override {
    auto* j = Find(name);
    // Reads into a local first, so an out-of-range number is reported without changing v.
    int64_t read = 0;
    if (!j || !ReadInteger(name, *j, read)) return;
    if (read < min || read > max)
      return Error(PathOf(name), std::to_string(read) + " is outside the field's range " +
                                     std::to_string(min) + ".." + std::to_string(max));
    v = read;
  }
  void Value(std::string_view name, double& v) override {
    if (auto* j = Find(name)) {
      if (j->is_number())
        v = j->get<double>();
      else
        Mismatch(name, *j, "a number");
    }
  }
  void Value(std::string_view name, std::string& v) override {
    if (auto* j = Find(name)) {
      if (j->is_string())
        v = j->get<std::string>();
      else
        Mismatch(name, *j, "a string");
    }
  }
  void ContentName(std::string_view name, std::string& v, ContentNameKind kind) override {
    auto* j = Find(name);
    if (!j) return;
    if (!j->is_string()) return Mismatch(name, *j, "a string");
    std::string text = j->get<std::string>();
    std::string error;
    // An empty name means none and skips the check; without a checkName callback, names are taken
    // as they are.
    if (!text.empty() && opt_.checkName && !opt_.checkName(kind, text, error))
      return Error(PathOf(name), error);
    v = std::move(text);
  }
  void Value(std::string_view name, Vec2& v) override { Floats(name, &v.x, 2, {"x", "y"}); }
  void Value(std::string_view name, Vec3& v) override { Floats(name, &v.x, 3, {"x", "y", "z"}); }
  void Value(std::string_view name, Vec4& v) override { Floats(name, &v.x, 4, {"x", "y", "z", "w"}); }
  // JSON holds x, y, z, w, but the Quat constructor takes w first, hence f[3] in front.
  // Normalizing lets authored values be rounded or unscaled: [0, 0, 0, 2] becomes [0, 0, 0, 1].
  void Value(std::string_view name, Quat& v) override {
    float f[4] = {v.x, v.y, v.z, v.w};
    if (Floats(name, f, 4, {"x", "y", "z", "w"})) v = glm::normalize(Quat(f[3], f[0], f[1], f[2]));
  }
  void Value(std::string_view name, Color& v) override {
    auto* j = Find(name);
    if (!j) return;
    if (j->is_string()) {
      // "#RRGGBB" or "#RRGGBBAA"
      std::string s = j->get<std::string>();
      if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
          s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        // Reads two hex digits as 0 to 1: "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and
        // 0, with alpha 1 because there are only seven characters. The digit check above keeps
        // stoi from throwing.
        auto byte = [&](size_t i) { return std::stoi(s.substr(i, 2), nullptr, 16) / 255.f; };
        v = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f);
      } else {
        Error(PathOf(name), "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + s + "\"");
      }
      return;
    }
    float f[4] = {v.r, v.g, v.b, v.a};
    // An array of three numbers means an opaque colour. FloatsOf then writes only f[0] to f[2], so
    // this alpha stays; an object without "a" keeps the field's current alpha instead.
    if (j->is_array() && j->size() == 3) f[3] = 1.f;
    if (FloatsOf(name, *j, f, j->is_array() && j->size() == 3 ? 3 : 4, {"r", "g", "b", "a"}))
      v = Color(f[0], f[1], f[2], f[3]);
  }
  // Accepts an entry's exact name, case included, or the number of a listed entry. Otherwise the
  // value stays as it was.
  void Enum(std::string_view name, int& value, std::span<const EnumEntry> entries) override {
    auto* j = Find(name);
    if (!j) return;
    if (j->is_string()) {
      const std::string s = j->get<std::string>();
      for (auto& e : entries)
        if (e.name == s) {
          value = e.value;
          return;
        }
      std::string names;
      for (auto& e : entries) names += (names.empty() ? "" : ", ") + e.name;
      Error(PathOf(name), "unknown value \"" + s + "\" (one of: " + names + ")");
    } else if (j->is_number_integer()) {
      const int n = j->get<int>();
      for (auto& e : entries)
        if (e.value == n) {
          value = n;
          return;
        }
      Error(PathOf(name), "no enum value " + std::to_string(n));
    } else {
      Mismatch(name, *j, "an enum name");
    }
  }
  void Record(std::string_view name, const std::function<void(FieldVisitor&)>& visitFields) override {
    auto* j = Find(name);
    if (!j) return;
    if (!j->is_object()) return Mismatch(name, *j, "an object");
    Reader sub(*j, PathOf(name), opt_, errors_);
    visitFields(sub);
    // The nested reader has its own seen_, so each object must check its own keys.
    sub.CheckUnknown();
  }
  void Array(std::string_view name, const ArrayAccess& array) override {
    auto* j = Find(name);
    if (!j) return;
    if (!j->is_array()) return Mismatch(name, *j, "an array");
    // Sized before the visits so that each index exists when visitElement is called. An element's
    // path ends in its index: the third of "spawns" is at "spawns/2".
    array.resize(j->size());
    for (size_t i = 0; i < j->size(); ++i) {
      Reader sub((*j)[i], PathOf(name) + "/" + std::to_string(i), opt_, errors_);
      sub.isElement_ = true;
      array.visitElement(i, sub);
    }
  }
  void Map(std::string_view name, const MapAccess& map) override {
    auto* j = Find(name);
    if (!j) return;
    if (!j->is_object()) return Mismatch(name, *j, "an object");
    // Cleared first, so the map ends up with the keys of the JSON alone rather than a merge with
    // its old content.
    map.clear();
    for (auto it = j->begin(); it != j->end(); ++it) {
      Reader sub(it.value(), PathOf(name) + "/" + EscapePointer(it.key()), opt_, errors_);
      sub.isElement_ = true;
      map.visitValue(it.key(), sub);
    }
  }
  // Tries the forms in order: null clears the reference, an index into referenceTargets binds a
  // live target, and text is resolved by name. An index is accepted only when the caller supplied
  // the table and the field can bind; otherwise a number is a mismatch.
  void Reference(std::string_view name, const ReferenceAccess& ref) override {
    auto* j = Find(name);
    if (!j) return;
    if (j->is_null()) {
      ref.set("");
      return;
    }
    if (opt_.referenceTargets && j->is_number_unsigned() && ref.bind) {
      const auto index = j->get<size_t>();
      if (index >= opt_.referenceTargets->size()) return Error(PathOf(name), "reference index out of range");
      const ReferenceTarget& original = (*opt_.referenceTargets)[index];
      // remapTarget lets the caller substitute another target for the recorded one before binding;
      // bind answers false when the target does not fit the field.
      if (!ref.bind(opt_.remapTarget ? opt_.remapTarget(original) : original))
        Error(PathOf(name), "reference of the wrong type");
      return;
    }
    if (!j->is_string()) return Mismatch(name, *j, "a reference name");
    const std::string text = j->get<std::string>();
    if (text.empty()) {
      ref.set("");
      return;
    }
    std::string error;
    // With a resolver, the text goes to it together with ref, and set is not called here. Without
    // one, set gets the raw text and its false means dangling.
    if (opt_.resolve) {
      if (!opt_.resolve(ref, text, error))
        Error(PathOf(name), error.empty() ? "cannot resolve \"" + text + "\"" : error);
    } else if (!ref.set(text)) {
      Error(PathOf(name), "dangling reference \"" + text + "\"");
    }
  }

 private:
  // Null means the field is absent. An array element or map value, or an empty name, stands for
  // the whole node, so the name is ignored there. The name is marked as seen before the lookup and
  // any type check, so a field of the wrong kind is not also reported as unknown.
  const json* Find(std::string_view name) {
    if (name.empty() || isElement_) return &node_;
    if (!node_.is_object()) return nullptr;
    seen_.insert(std::string(name));
    auto it = node_.find(std::string(name));
    return it == node_.end() ? nullptr : &*it;
  }
  // An integral JSON number that fits 64 bits; false (reported) otherwise.
  bool ReadInteger(std::string_view name, const json& j, int64_t& out) {
    // Must come before the signed read below, since an unsigned value above INT64_MAX would not
    // survive the conversion to int64_t.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
      Error(PathOf(name), std::to_string(j.get<uint64_t>()) + " is too large for an integer field");
      return false;
    }
    if (j.is_number_integer()) {
      out = j.get<int64_t>();
    } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>() &&
               std::abs(j.get<double>()) < 9.0e15) {
      // A whole number written as a float is accepted: 3.0 reads as 3, while 3.5 is a mismatch.
      // The limit lies just below 2^53, about 9.007e15, up to which a double holds every integer
      // exactly.
      out = static_cast<int64_t>(j.get<double>());
    } else {
      Mismatch(name, j, "an integer");
      return false;
    }
    return true;
  }
  std::string PathOf(std::string_view name) const {
    if (name.empty() || isElement_) return path_;
    return path_ + "/" + EscapePointer(name);
  }
  void Error(std::string path, std::string message) {
    errors_.push_back({path.empty() ? "/" : std::move(path), std::move(message)});
  }
  void Mismatch(std::string_view name, const json& j, const char* expected) {
    Error(PathOf(name), std::string("expected ") + expected + ", found " + JsonKind(j));
  }
  bool Floats(std::string_view name, float* out, int n, std::initializer_list<const char*> keys) {
    auto* j = Find(name);
    return j ? FloatsOf(name, *j, out, n, keys) : false;
  }
  // Collects into tmp and copies to out only at the end, so a bad component leaves the field
  // whole. n must not exceed 4, the size of tmp.
  bool FloatsOf(std::string_view name, const json& j, float* out, int n,
                std::initializer_list<const char*> keys) {
    float tmp[4];
    if (j.is_array()) {
      if (static_cast<int>(j.size()) != n) {
        Error(PathOf(name), "expected " + std::to_string(n) + " numbers, found " + std::to_string(j.size()));
        return false;
      }
      for (int i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
          Error(PathOf(name) + "/" + std::to_string(i), "expected a number, found " + JsonKind(j[i]));
          return false;
        }
        tmp[i] = j[i].get<float>();
      }
    } else if (j.is_object()) {
      int i = 0;
      for (const char* k : keys) {
        if (i >= n) break;
        auto it = j.find(k);
        if (it == j.end()) {
          // An object may name just some components: {"y": 2} read over (1, 5, 3) gives (1, 2, 3).
          tmp[i] = out[i];
        } else if (!it->is_number()) {
          Error(PathOf(name) + "/" + k, "expected a number, found " + JsonKind(*it));
          return false;
        } else {
          tmp[i] = it->get<float>();
        }
        ++i;
      }
    } else {
      Mismatch(name, j, "an array of numbers");
      return false;
    }
    for (int i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
  }

  const json& node_;
  std::string path_;
  const FieldReadOptions& opt_;
  std::vector<FieldError>& errors_;
  std::set<std::string> seen_;
  bool isElement_ = false;
};

// Mirrors Reader: values come in by reference because the visitor interface is shared, but they
// are only read. Without targets, references are written as the text from ref.get().
class Writer final : public FieldVisitor {
 public:
  Writer(json& out, std::vector<ReferenceTarget>* targets) : out_(out), targets_(targets) {}
  void Value(std::string_view n, bool& v) override { Put(n, v); }
  void Value(std::string_view n, int64_t& v) override { Put(n, v); }
  void Value(std::string_view n, double& v) override { Put(n, v); }
  void Value(std::string_view n, std::string& v) override { Put(n, v); }
  void Value(std::string_view n, Vec2& v) override { Put(n, json::array({v.x, v.y})); }
  void Value(std::string_view n, Vec3& v) override { Put(n, json::array({v.x, v.y, v.z})); }
  void Value(std::string_view n, Vec4& v) override { Put(n, json::array({v.x, v.y, v.z, v.w})); }
  void Value(std::string_view n, Quat& v) override { Put(n, json::array({v.x, v.y, v.z, v.w})); }
  void Value(std::string_view n, Color& v) override { Put(n, json::array({v.r, v.g, v.b, v.a})); }
  void Enum(std::string_view n, int& value, std::span<const EnumEntry> entries) override {
    for (auto& e : entries)
      if (e.value == value) return Put(n, e.name);
    // A value that matches no entry is written as its plain number.
    Put(n, value);
  }
  void Record(std::string_view n, const std::function<void(FieldVisitor&)>& visitFields) override {
    json sub = json::object();
    Writer w(sub, targets_);
    visitFields(w);
    Put(n, std::move(sub));
  }
  void Array(std::string_view n, const ArrayAccess& a) override {
    json arr = json::array();
    for (size_t i = 0; i < a.size(); ++i) {
      // Starts as null; a Put with an empty name replaces it with the element's whole value.
      json element;
      Writer w(element, targets_);
      a.visitElement(i, w);
      arr.push_back(std::move(element));
    }
    Put(n, std::move(arr));
  }
  void Map(std::string_view n, const MapAccess& m) override {
    json obj = json::object();
    for (auto& key : m.keys()) {
      json element;
      Writer w(element, targets_);
      m.visitValue(key, w);
      obj[key] = std::move(element);
    }
    Put(n, std::move(obj));
  }
  void Reference(std::string_view n, const ReferenceAccess& ref) override {
    if (targets_ && ref.target) {
      // The index written is the target's place in the table, 0 for the first. Sub-writers share
      // the table, so numbering runs on through nested records, arrays and maps.
      targets_->push_back(ref.target());
      Put(n, targets_->size() - 1);
      return;
    }
    Put(n, ref.get());
  }

 private:
  void Put(std::string_view n, json value) {
    if (n.empty())
      out_ = std::move(value);
    else
      out_[std::string(n)] = std::move(value);
  }
  json& out_;
  std::vector<ReferenceTarget>* targets_;
};

}  // namespace

// An empty result means success. Errors do not undo anything: fields that read well are already
// assigned when another one fails. If the source is not an object, visitFields is not called at
// all.
std::vector<FieldError> ReadFields(const json& source, const std::function<void(FieldVisitor&)>& visitFields,
                                   const FieldReadOptions& options) {
  std::vector<FieldError> errors;
  if (!source.is_object()) {
    errors.push_back(
        {options.basePath.empty() ? "/" : options.basePath, "expected an object, found " + JsonKind(source)});
    return errors;
  }
  Reader r(source, options.basePath, options, errors);
  visitFields(r);
  r.CheckUnknown();
  return errors;
}

// Entries already in referenceTargets stay, and new indices continue after them, so the JSON must
// be read back with that same table.
json WriteFields(const std::function<void(FieldVisitor&)>& visitFields,
                 std::vector<ReferenceTarget>* referenceTargets) {
  json out = json::object();
  Writer w(out, referenceTargets);
  visitFields(w);
  return out;
}

std::vector<FieldError> ReadComponentFields(Component& c, const json& source,
                                            const FieldReadOptions& options) {
  return ReadFields(
      source, [&c](FieldVisitor& v) { c.VisitFields(v); }, options);
}

// Passes no target table, so references come out as text rather than indices.
json WriteComponentFields(Component& c) {
  return WriteFields([&c](FieldVisitor& v) { c.VisitFields(v); });
}

}  // namespace engine
