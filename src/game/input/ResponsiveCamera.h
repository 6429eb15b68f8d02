#pragma once
// Letterboxes or pillarboxes the camera on its own object to a fixed aspect ratio: on a screen
// narrower than targetWidth : targetHeight the picture keeps the full width with bands above and
// below, on a wider one the full height with bands left and right. Recomputed after every Update, so
// a resized window follows at once.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Camera;
}

namespace game {

class ResponsiveCamera : public engine::Component {
 public:
  float targetWidth = 0;  // authored
  float targetHeight = 0;

  void VisitFields(engine::FieldVisitor& v) override;
  void LateUpdate() override;

  // The camera on this object, found on first use.
  engine::Camera* TempCamera();
  // The viewport (x, y, width, height in 0..1) for a screen of the given size.
  static engine::Vec4 ViewportFor(float screenWidth, float screenHeight, float targetWidth,
                                  float targetHeight);

 private:
  engine::Ref<engine::Camera> tempCamera_;
};

}  // namespace game
