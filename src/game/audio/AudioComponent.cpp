/*
 * Resolves which volume group a sound component follows, looking up the live manager on each call
 * so that nothing goes stale when the manager appears later or its ids change.
 */
#include "game/audio/AudioComponent.h"

#include "engine/core/TypeRegistry.h"
#include "game/audio/AudioManager.h"

namespace game {

ARENA_REGISTER_COMPONENT(AudioComponent);

void AudioComponent::VisitFields(engine::FieldVisitor& v) {
  Component::VisitFields(v);
  ARENA_FIELD(v, type);
  ARENA_FIELD(v, otherSettingId);
}

std::string AudioComponent::SettingId() const {
  const AudioManager* m = AudioManager::Singleton();
  switch (type) {
    case AudioComponentSettingType::Master:
      return m ? m->masterVolumeSetting.id : std::string();
    case AudioComponentSettingType::Bgm:
      return m ? m->bgmVolumeSetting.id : std::string();
    case AudioComponentSettingType::Sfx:
      return m ? m->sfxVolumeSetting.id : std::string();
    case AudioComponentSettingType::Ambient:
      return m ? m->ambientVolumeSetting.id : std::string();
    // Other lands here, as does a value outside the enum; neither needs a manager.
    default:
      return otherSettingId;
  }
}

}  // namespace game
