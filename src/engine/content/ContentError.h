#pragma once
// One problem found in authored content: which file, where inside it, which field, and what is wrong.
#include <string>
#include <vector>

namespace engine {

struct ContentError {
  std::string file;     // relative to the content directory: "assets/weapons/Sword.json"
  std::string path;     // JSON pointer inside the file: "/fields/damage" ("" for the whole file)
  std::string field;    // the field concerned ("damage"), "" when the problem is not about one field
  std::string message;  // "expected an integer, found a string"

  // "assets/weapons/Sword.json: /fields/damage: expected an integer, found a string"
  std::string ToString() const;
};

// The last name of a JSON pointer that is not an array index ("/waves/2/count" gives "count").
std::string FieldOfPath(const std::string& path);

// Every error on its own line.
std::string JoinContentErrors(const std::vector<ContentError>& errors);

}  // namespace engine
