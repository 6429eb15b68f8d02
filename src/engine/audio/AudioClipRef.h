#pragma once
// An authored reference to a sound clip, written in content as the clip's name ("shot_pistol"). It
// loads the clip through the current runtime's Audio service the first time it is read; an unknown
// name reads as no clip (the load failure is logged once).
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

class FieldVisitor;

class AudioClipRef {
 public:
  AudioClipRef() = default;
  AudioClipRef(std::string name) : name_(std::move(name)) {}
  AudioClipRef(std::shared_ptr<const AudioClip> clip)
      : name_(clip ? clip->name : std::string()), clip_(std::move(clip)), resolved_(true) {}

  const std::string& name() const { return name_; }
  // The clip, or nullptr when none is named or it cannot be loaded.
  const AudioClip* Get() const;
  std::shared_ptr<const AudioClip> Share() const;
  explicit operator bool() const { return Get() != nullptr; }

  void VisitField(FieldVisitor& v, std::string_view fieldName);

 private:
  std::string name_;
  mutable std::shared_ptr<const AudioClip> clip_;
  mutable bool resolved_ = false;
};

}  // namespace engine
