#pragma once
// The runtime's sound: world.Service<engine::Audio>(). It loads and caches clips from content/sounds/,
// starts voices on its output (the null output until the window run installs SDL_mixer), plays
// one-shot clips at world points, holds the global pause, and once a frame (after LateUpdate) moves
// playing sources' voices with their objects and the listener with its AudioListener.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/core/World.h"

namespace engine {

class AudioListener;
class AudioSource;
class NullAudioOutput;

class Audio : public WorldSystem {
 public:
  Audio();
  ~Audio() override;

  void BeginFrame(World& world) override;
  void Render(World& world) override;

  // Replaces the output (nullptr puts the null output back). Playing voices of the old output end.
  void SetOutput(std::unique_ptr<AudioOutput> output);
  AudioOutput& output() { return *output_; }
  // The null output when it is the one in use (headless runs, tests), else nullptr.
  NullAudioOutput* nullOutput() const;

  // The clip named `name` under content/sounds/ (".wav" tried first, then ".ogg", unless the name has
  // its extension); nullptr, logged once per name, when it is missing, unreadable or badly named.
  std::shared_ptr<const AudioClip> LoadClip(std::string_view name);
  // Where clips are looked for; the platform's content directory + "/sounds" unless set.
  void SetSoundsDirectory(std::string directory) { soundsDir_ = std::move(directory); }

  // Plays `clip` once at a world point, placed relative to the listener.
  void PlayClipAtPoint(const AudioClip& clip, const Vec3& position, float volume = 1.f);

  // Global pause: every voice, playing or started later, is held until resumed.
  void SetPaused(bool paused);
  bool paused() const { return paused_; }

 private:
  friend class AudioSource;
  friend class AudioListener;
  void AddListener(AudioListener* listener);
  VoiceId StartVoice(const AudioClip& clip, const VoiceParams& params);
  void Track(AudioSource* source);

  std::unique_ptr<AudioOutput> output_;
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips_;
  std::string soundsDir_;
  std::string contentDir_;
  std::vector<Ref<AudioSource>> tracked_;
  std::vector<Ref<AudioListener>> listeners_;
  bool paused_ = false;
};

}  // namespace engine
