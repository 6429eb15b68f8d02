/*
 * Plays clips on a fixed set of SDL_mixer channels. Start decodes a file once into chunks_, takes
 * a free channel and ties it to a new voice id. Channels are reused, so channelVoice_ and
 * voiceChannel_ together tell whether an id still owns its channel, and calls with a stale id do
 * nothing. Volume, direction and distance are worked out in Apply from the last listener given.
 */
#include "engine/audio/SdlMixerOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int CHANNEL_COUNT = 32;
constexpr int FREQUENCY = 44100;
constexpr int CHUNK_SIZE = 1024;
// Beyond this many units a placed sound is as quiet as SDL_mixer's distance effect makes it.
constexpr float AUDIBLE_DISTANCE = 60.f;

class SdlMixerOutput final : public AudioOutput {
 public:
  SdlMixerOutput() : channelVoice_(CHANNEL_COUNT, 0) {}
  ~SdlMixerOutput() override {
    // Channels are halted before the chunks they read are freed, and the chunks go before the
    // device closes. The last three calls undo OpenSdlMixerOutput in reverse order.
    Mix_HaltChannel(-1);
    for (auto& [path, chunk] : chunks_)
      if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void BeginFrame(int64_t, double) override {}

  VoiceId Start(const AudioClip& clip, const VoiceParams& params) override {
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return 0;
    // Channel -1 asks for the first free one. The last argument counts extra repeats: 0 plays
    // once, -1 repeats until halted.
    const int channel = Mix_PlayChannel(-1, chunk, params.loop ? -1 : 0);
    if (channel < 0 || channel >= CHANNEL_COUNT) {
      Log::Debug("[Audio] no free channel for {}: {}", clip.name, Mix_GetError());
      return 0;
    }
    // SetPaused reached only the channels in use at that moment, so a voice started during the
    // pause needs its own.
    if (paused_) Mix_Pause(channel);
    const VoiceId id = next_++;
    voiceChannel_.erase(channelVoice_[channel]);  // the channel's previous sound has ended
    channelVoice_[channel] = id;
    voiceChannel_[id] = channel;
    // A channel keeps the volume of its previous sound, so it is set anew for each voice.
    Apply(channel, params.volume, params.spatial, params.position);
    return id;
  }

  void Update(VoiceId voice, float volume, bool spatial, const Vec3& position) override {
    const int channel = ChannelOf(voice);
    if (channel >= 0) Apply(channel, volume, spatial, position);
  }

  void Stop(VoiceId voice) override {
    const int channel = ChannelOf(voice);
    if (channel >= 0) Mix_HaltChannel(channel);
    voiceChannel_.erase(voice);
  }

  bool IsPlaying(VoiceId voice) const override {
    const int channel = ChannelOf(voice);
    // Mix_Playing also counts paused channels, so a global pause does not make voices look
    // finished.
    return channel >= 0 && Mix_Playing(channel) != 0;
  }

  void SetPaused(bool paused) override {
    paused_ = paused;
    if (paused)
      Mix_Pause(-1);
    else
      Mix_Resume(-1);
  }

  void SetListener(const Vec3& position, const Quat& rotation) override {
    listenerPosition_ = position;
    listenerRotation_ = rotation;
  }

 private:
  // The channel still playing `voice`; -1 when the voice ended and its channel went to another sound.
  int ChannelOf(VoiceId voice) const {
    // Both maps must agree, or a call for an ended voice could stop or move the sound that took
    // over its channel.
    auto it = voiceChannel_.find(voice);
    if (it == voiceChannel_.end() || channelVoice_[it->second] != voice) return -1;
    return it->second;
  }

  Mix_Chunk* Chunk(const AudioClip& clip) {
    if (clip.path.empty()) return nullptr;
    auto it = chunks_.find(clip.path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(clip.path.c_str());
    if (!chunk) Log::Error("[Audio] cannot decode {}: {}", clip.path, Mix_GetError());
    chunks_[clip.path] = chunk;  // a failure is remembered so it is logged once
    return chunk;
  }

  void Apply(int channel, float volume, bool spatial, const Vec3& position) {
    const float v = volume < 0 ? 0.f : (volume > 1 ? 1.f : volume);
    // SDL_mixer takes whole steps up to MIX_MAX_VOLUME (128), so 0.5 becomes 64.
    Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
    if (!spatial) {
      Mix_SetPosition(channel, 0, 0);  // removes the panning effect
      return;
    }
    // The inverse rotation turns the world offset into the listener's own axes, so the angle below
    // is relative to where it faces.
    const Vec3 local = glm::inverse(listenerRotation_) * (position - listenerPosition_);
    // SDL_mixer's angle runs clockwise from straight ahead (90 = right), as our +X right, +Z forward.
    float angle = std::atan2(local.x, local.z) * RAD2DEG;
    // atan2 gives -180 to 180; a sound directly to the left comes out as -90 and becomes 270.
    if (angle < 0) angle += 360.f;
    const float distance = glm::length(local) / AUDIBLE_DISTANCE;
    // 0 is nearest and 255 farthest: 30 units give 0.5 * 255, rounded to 128, and anything from 60
    // units on gives 255. The cap keeps the value within a Uint8.
    const int d = static_cast<int>(std::lround((distance > 1 ? 1.f : distance) * 255.f));
    // The remainder is taken after rounding, since 359.6 rounds to 360 and must wrap to 0.
    Mix_SetPosition(channel, static_cast<Sint16>(std::lround(angle)) % 360, static_cast<Uint8>(d));
  }

  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::vector<VoiceId> channelVoice_;
  std::unordered_map<VoiceId, int> voiceChannel_;
  VoiceId next_ = 1;
  bool paused_ = false;
  Vec3 listenerPosition_{0, 0, 0};
  Quat listenerRotation_{1, 0, 0, 0};
};

}  // namespace

// Each failure undoes the steps already taken, so a null result leaves no audio subsystem
// reference held. On success the returned output takes over that cleanup.
std::unique_ptr<AudioOutput> OpenSdlMixerOutput(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);  // WAV needs no codec; without OGG support such clips fail to decode, logged
  if (Mix_OpenAudio(FREQUENCY, MIX_DEFAULT_FORMAT, 2, CHUNK_SIZE) != 0) {
    error = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(CHANNEL_COUNT);
  return std::make_unique<SdlMixerOutput>();
}

}  // namespace engine
