#pragma once
// Base of the sound-related components: which volume group they follow.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace game {

ARENA_ENUM(AudioComponentSettingType, Master = 0, Bgm = 1, Sfx = 2, Ambient = 3, Other = 4)

class AudioComponent : public engine::Component {
 public:
  AudioComponentSettingType type = AudioComponentSettingType::Master;
  std::string otherSettingId;

  void VisitFields(engine::FieldVisitor& v) override;
  // The group id: the live manager's id for the four fixed groups ("" without a manager), else
  // otherSettingId.
  std::string SettingId() const;
};

}  // namespace game
