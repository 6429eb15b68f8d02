#pragma once
// Marks the ears of the scene (usually on the camera): placed sounds are panned and faded relative to
// the first enabled listener's position and facing. Without one, the listener stands at the origin
// looking along +Z.
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
 public:
  void OnEnable() override;
};

}  // namespace engine
