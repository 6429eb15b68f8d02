#pragma once
// Reading and writing authored fields as JSON: the form of content files, and how Instantiate copies
// a component's fields to its clone.
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {

class FieldVisitor;
class Component;
enum class ContentNameKind : uint8_t;
struct ReferenceTarget;

// One problem found while reading fields: `path` is the JSON path inside the source ("/speed",
// "/waves/2/count").
struct FieldError {
  std::string path;
  std::string message;
};

struct FieldReadOptions {
  // Unknown keys in a record are reported (content validation) or ignored.
  bool reportUnknownFields = true;
  // JSON path of the node being read, prefixed to every error path.
  std::string basePath;
  // Resolves reference fields; nullptr reports every non-empty reference as unresolvable.
  std::function<bool(const struct ReferenceAccess&, const std::string& text, std::string& error)> resolve;
  // Checks the names of sounds, textures and scenes (validation); unset accepts every name.
  std::function<bool(ContentNameKind, const std::string& text, std::string& error)> checkName;
  // Copying (Instantiate): references written by WriteFields with a target table are integers into it;
  // each is bound to remapTarget(entry), or to the entry itself without remapTarget.
  const std::vector<ReferenceTarget>* referenceTargets = nullptr;
  std::function<ReferenceTarget(const ReferenceTarget&)> remapTarget;
};

// Visits `visitFields` against `source` (a JSON object), assigning what is present and reporting
// every problem. Fields with errors keep their previous value.
std::vector<FieldError> ReadFields(const nlohmann::json& source,
                                   const std::function<void(FieldVisitor&)>& visitFields,
                                   const FieldReadOptions& options = {});
// Writes every visited field into a JSON object. With `referenceTargets`, references to objects,
// components and assets are written as indices into it (for copying, see FieldReadOptions).
nlohmann::json WriteFields(const std::function<void(FieldVisitor&)>& visitFields,
                           std::vector<ReferenceTarget>* referenceTargets = nullptr);

std::vector<FieldError> ReadComponentFields(Component& c, const nlohmann::json& source,
                                            const FieldReadOptions& options = {});
nlohmann::json WriteComponentFields(Component& c);

}  // namespace engine
