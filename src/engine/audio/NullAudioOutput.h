#pragma once
// The output of headless runs and tests: nothing is heard, but every start is recorded with what
// would have played (clip, volume, place, frame), and voices run for their clip's length on the
// runtime's clock so sources report when they are playing.
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace engine {

class NullAudioOutput : public AudioOutput {
 public:
  struct Played {
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool spatial = false;
    bool oneShot = false;
    Vec3 position{0, 0, 0};
    int64_t frame = 0;
    bool paused = false;  // started while the output was paused
  };

  void BeginFrame(int64_t frame, double unscaledDelta) override;
  VoiceId Start(const AudioClip& clip, const VoiceParams& params) override;
  void Update(VoiceId voice, float volume, bool spatial, const Vec3& position) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetPaused(bool paused) override { paused_ = paused; }
  void SetListener(const Vec3& position, const Quat& rotation) override;

  bool paused() const { return paused_; }
  const std::vector<Played>& played() const { return played_; }
  void ClearPlayed() { played_.clear(); }
  // The volume a live voice has now (after updates); -1 for a voice that is not playing.
  float VoiceVolume(VoiceId voice) const;
  size_t playingCount() const { return voices_.size(); }
  Vec3 listenerPosition() const { return listenerPosition_; }

 private:
  struct Voice {
    double remaining = 0;
    bool loop = false;
    float volume = 1;
    bool spatial = false;
    Vec3 position{0, 0, 0};
  };
  std::vector<Played> played_;
  std::map<VoiceId, Voice> voices_;
  VoiceId next_ = 1;
  int64_t frame_ = 0;
  bool paused_ = false;
  Vec3 listenerPosition_{0, 0, 0};
};

}  // namespace engine
