/*
 * Turns a content problem into readable text and recovers the field name from a JSON pointer.
 */
#include "engine/content/ContentError.h"

#include <cctype>

namespace engine {

// An empty `file` prints as "(content)", and an empty `path` drops its part together with the
// separator, so no stray ": " appears.
std::string ContentError::ToString() const {
  std::string out = file.empty() ? std::string("(content)") : file;
  if (!path.empty()) out += ": " + path;
  out += ": " + message;
  return out;
}

std::string FieldOfPath(const std::string& path) {
  size_t end = path.size();
  // Walks the pointer from its end. For "/scenes/3" the part "3" is all digits, so `end` moves to
  // 7 and the next round returns "scenes". A pointer of indices alone, or an empty one, gives "".
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    std::string part = path.substr(begin, end - begin);
    const bool index = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    if (!part.empty() && !index) {
      // JSON pointer escapes: "~1" is "/", "~0" is "~".
      std::string unescaped;
      for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '~' && i + 1 < part.size() && (part[i + 1] == '0' || part[i + 1] == '1')) {
          unescaped += part[i + 1] == '0' ? '~' : '/';
          ++i;
        } else {
          unescaped += part[i];
        }
      }
      return unescaped;
    }
    if (slash == std::string::npos) break;
    end = slash;
  }
  return {};
}

std::string JoinContentErrors(const std::vector<ContentError>& errors) {
  std::string out;
  for (auto& e : errors) {
    if (!out.empty()) out += '\n';
    out += e.ToString();
  }
  return out;
}

}  // namespace engine
