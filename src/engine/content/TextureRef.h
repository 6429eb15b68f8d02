#pragma once
// TextureRef: a field that names a picture of content/textures/ by its file name without ".png"
// (sub-folders are part of the name: "icons/coin").
//
//   engine::TextureRef iconTexture;   // "iconTexture": "icon_rifle"  →  content/textures/icon_rifle.png
//
// In content the value is the name (or null / "" for none). Loading content checks that the picture
// exists, so a record or screen naming a missing picture fails (and `arena --validate-content` reports
// it) with the file and the field's path. It reads as the name, so it can be handed to whatever takes
// a content texture name.
#include <string>
#include <string_view>

#include "engine/core/Fields.h"

namespace engine {

class TextureRef {
 public:
  TextureRef() = default;
  TextureRef(std::string name) : name_(std::move(name)) {}
  TextureRef(const char* name) : name_(name) {}

  const std::string& name() const { return name_; }
  bool empty() const { return name_.empty(); }
  operator const std::string&() const { return name_; }
  bool operator==(const TextureRef& other) const = default;

  void VisitField(FieldVisitor& v, std::string_view fieldName) {
    ReferenceAccess r;
    r.kind = ReferenceAccess::Kind::Texture;
    r.get = [this] { return name_; };
    r.set = [this](const std::string& text) {
      name_ = text;
      return true;
    };
    v.Reference(fieldName, r);
  }

 private:
  std::string name_;
};

}  // namespace engine
