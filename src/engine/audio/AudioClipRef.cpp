/*
 * Resolves a clip name through the current World's Audio service on first use and keeps the
 * result.
 */
#include "engine/audio/AudioClipRef.h"

#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"

namespace engine {

std::shared_ptr<const AudioClip> AudioClipRef::Share() const {
  if (!resolved_ && !name_.empty()) {
    // Without a current World the reference stays unresolved, so a later read tries again.
    if (World* w = World::Current()) {
      clip_ = w->Service<Audio>().LoadClip(name_);
      resolved_ = true;  // a failure is not retried every frame; the log said why
    }
  }
  return clip_;
}

const AudioClip* AudioClipRef::Get() const {
  return Share().get();
}

void AudioClipRef::VisitField(FieldVisitor& v, std::string_view fieldName) {
  std::string text = name_;
  v.ContentName(fieldName, text, ContentNameKind::Sound);
  // An unchanged name keeps the clip, including one handed over directly that no file backs.
  if (text != name_) {
    name_ = std::move(text);
    clip_.reset();
    resolved_ = false;
  }
}

}  // namespace engine
