#pragma once
// A sound clip: a WAV or OGG file under content/sounds/, known by its name there without the extension
// ("shot_pistol", "ui/click"). The runtime's Audio service loads and caches clips; an output decodes
// the file itself when it first plays it.
#include <memory>
#include <string>
#include <string_view>

namespace engine {

struct AudioClip {
  std::string name;
  std::string path;     // the file; "" for a clip made in code (plays on the null output only)
  double duration = 0;  // seconds; 0 when the file's length is not known without decoding it
  int sampleRate = 0;
  int channels = 0;
};

// Whether `name` may name a clip: a relative path of letters, digits, '_', '-', '.' and '/', with no
// empty, "." or ".." part. Names come from content, so they must never reach outside content/sounds/.
bool IsValidClipName(std::string_view name);

// Reads a clip's format and length from its file; nullptr (with `error`) when it cannot be read.
std::shared_ptr<const AudioClip> ReadAudioClip(std::string name, const std::string& path, std::string& error);

}  // namespace engine
