/*
 * Routes sounds to a single output_, which starts as a NullAudioOutput and is never left null. A
 * source that starts a voice is put on tracked_, and Render then refreshes it once a frame until
 * it reports that nothing of it plays. Listeners stay on listeners_ from their first enable until
 * their object is gone. LoadClip answers from clips_, which remembers failures as well as loaded
 * clips.
 */
#include "engine/audio/Audio.h"

#include <filesystem>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

Audio::Audio() : output_(std::make_unique<NullAudioOutput>()) {}
Audio::~Audio() = default;

// Voice ids belong to the output that issued them, so tracked sources forget theirs before the old
// output is destroyed. A kept id could match an unrelated voice of the new output, since both
// outputs here count from 1.
void Audio::SetOutput(std::unique_ptr<AudioOutput> output) {
  for (auto& ref : tracked_)
    if (AudioSource* s = ref.Get()) {
      s->voice_ = 0;
      s->oneShots_.clear();
    }
  tracked_.clear();
  output_ = output ? std::move(output) : std::make_unique<NullAudioOutput>();
  // A new output knows nothing of an earlier SetPaused, so the global pause is handed on to it.
  output_->SetPaused(paused_);
}

NullAudioOutput* Audio::nullOutput() const {
  return dynamic_cast<NullAudioOutput*>(output_.get());
}

void Audio::BeginFrame(World& world) {
  if (auto* platform = world.FindService<Platform>(); platform && !platform->contentDir.empty())
    contentDir_ = platform->contentDir;
  output_->BeginFrame(world.time().frameCount(), world.time().unscaledDeltaTime());
}

void Audio::Render(World& world) {
  (void)world;
  std::erase_if(listeners_, [](const Ref<AudioListener>& ref) { return !ref; });
  for (auto& ref : listeners_)
    if (ref->isActiveAndEnabled()) {
      output_->SetListener(ref->transform().position(), ref->transform().rotation());
      break;
    }
  // Refresh runs inside the predicate: it updates the source's voices and its result decides
  // whether the source stays. A dropped source returns through Track when it next starts
  // something.
  std::erase_if(tracked_, [this](const Ref<AudioSource>& ref) {
    AudioSource* s = ref.Get();
    return !s || !s->Refresh(*output_);
  });
}

std::shared_ptr<const AudioClip> Audio::LoadClip(std::string_view name) {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  std::shared_ptr<const AudioClip> clip;
  if (!IsValidClipName(name)) {
    Log::Error("[Audio] refusing clip name \"{}\": not a relative name under the sounds folder", name);
  } else {
    std::string dir = soundsDir_;
    if (dir.empty()) {
      if (World* w = World::Current())
        if (auto* platform = w->FindService<Platform>(); platform && !platform->contentDir.empty())
          contentDir_ = platform->contentDir;
      // Without a content directory a relative lookup would depend on where the process started.
      if (!contentDir_.empty()) dir = (std::filesystem::path(contentDir_) / "sounds").string();
    }
    if (dir.empty()) {
      Log::Error("[Audio] no content directory to load clip \"{}\" from", name);
      return nullptr;  // not remembered: the directory may be known by the next try
    }
    const std::filesystem::path base = std::filesystem::path(dir) / std::string(name);
    std::vector<std::filesystem::path> candidates;
    const std::string ext = base.extension().string();
    // "ui/click" tries click.wav, then click.ogg. "click.ogg" tries itself first, then
    // click.ogg.wav and click.ogg.ogg. The first file that exists decides: if it cannot be read,
    // the later ones are not tried.
    if (ext == ".wav" || ext == ".ogg") candidates.push_back(base);
    candidates.push_back(base.string() + ".wav");
    candidates.push_back(base.string() + ".ogg");
    std::error_code ec;
    bool found = false;
    for (const auto& path : candidates) {
      if (!std::filesystem::is_regular_file(path, ec)) continue;
      found = true;
      std::string error;
      clip = ReadAudioClip(std::string(name), path.string(), error);
      if (!clip) Log::Error("[Audio] cannot read clip {}: {}", path.string(), error);
      break;
    }
    if (!found) Log::Error("[Audio] no clip named \"{}\" in {}", name, dir);
  }
  // A null clip is stored too, for a refused name as for a missing or unreadable file, so later
  // calls return at the lookup without touching the disk or logging again.
  clips_.emplace(std::string(name), clip);
  return clip;
}

VoiceId Audio::StartVoice(const AudioClip& clip, const VoiceParams& params) {
  return output_->Start(clip, params);
}

// One entry per source, however many voices it has, so Refresh runs once per source each frame.
void Audio::Track(AudioSource* source) {
  for (auto& ref : tracked_)
    if (ref.Get() == source) return;
  tracked_.emplace_back(source);
}

void Audio::AddListener(AudioListener* listener) {
  for (auto& ref : listeners_)
    if (ref.Get() == listener) return;
  listeners_.emplace_back(listener);
}

// The voice id is dropped, so the sound keeps this position and volume until it ends, even if the
// listener moves.
void Audio::PlayClipAtPoint(const AudioClip& clip, const Vec3& position, float volume) {
  VoiceParams p;
  p.volume = volume;
  p.spatial = true;
  p.position = position;
  p.oneShot = true;
  output_->Start(clip, p);
}

void Audio::SetPaused(bool paused) {
  paused_ = paused;
  output_->SetPaused(paused);
}

}  // namespace engine
