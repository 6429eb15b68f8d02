/*
 * Signs up with Audio on enable; Audio ignores repeats and skips disabled listeners when
 * rendering.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/Audio.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ARENA_REGISTER_COMPONENT(AudioListener);

void AudioListener::OnEnable() {
  world().Service<Audio>().AddListener(this);
}

}  // namespace engine
