/*
 * Checks clip names and reads clip files through SDL. WAV files are loaded whole to work out their
 * length and then freed; other files are only opened, so their duration, rate and channels stay 0.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cctype>

namespace engine {

bool IsValidClipName(std::string_view name) {
  if (name.empty()) return false;
  size_t start = 0;
  // The bound is <= so that a trailing slash is caught: "ui/" leaves start at 3, equal to the
  // size, and the empty part there is refused. "ui/click" ends with start at 9, past its size of
  // 8. A leading slash also gives an empty part, which rules out absolute paths.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    start = slash + 1;
  }
  return true;
}

std::shared_ptr<const AudioClip> ReadAudioClip(std::string name, const std::string& path,
                                               std::string& error) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->path = path;
  const bool wav = path.size() >= 4 && SDL_strcasecmp(path.c_str() + path.size() - 4, ".wav") == 0;
  if (!wav) {
    // Compressed clips are measured by the output that decodes them; here it is enough that they exist.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
      error = SDL_GetError();
      return nullptr;
    }
    SDL_RWclose(rw);
    return clip;
  }
  SDL_AudioSpec format{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &format, &data, &length)) {
    error = SDL_GetError();
    return nullptr;
  }
  // For 16-bit stereo this is 16 / 8 * 2 = 4 bytes, so 176400 bytes at 44100 Hz last 1 second.
  const int bytesPerFrame = static_cast<int>(SDL_AUDIO_BITSIZE(format.format) / 8) * format.channels;
  clip->sampleRate = format.freq;
  clip->channels = format.channels;
  if (bytesPerFrame > 0 && format.freq > 0)
    clip->duration = static_cast<double>(length) / bytesPerFrame / static_cast<double>(format.freq);
  SDL_FreeWAV(data);
  return clip;
}

}  // namespace engine
