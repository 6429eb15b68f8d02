#pragma once
// BRMiniMapCamera: the battle-royale scene's overhead camera (the World's single instance). When
// created it points its camera at a 512 x 512 picture (8-bit colour with alpha, 16-bit depth); at the
// end of its first frame, after that frame was drawn, it reads the picture back once into mapTexture
// and switches the camera off. The minimap shows mapTexture and projects world positions through this
// camera. Headless (nothing drawn) the picture holds the camera's clear colour.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Camera;
class RenderTexture;
class Texture;
}  // namespace engine

namespace game {

class BRMiniMapCamera : public engine::Component {
 public:
  static constexpr int TEXTURE_SIZE = 512;
  static constexpr int DEPTH_BITS = 16;

  // The camera it uses; the camera on its own object when unset.
  engine::Ref<engine::Camera> targetCamera;

  static BRMiniMapCamera* Singleton();

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  engine::Camera* camera() const { return targetCamera.Get(); }
  // The captured picture; nullptr until the capture has run.
  const std::shared_ptr<engine::Texture>& mapTexture() const { return mapTexture_; }

 private:
  engine::Routine Capture();

  bool claimed_ = false;
  std::shared_ptr<engine::RenderTexture> renderTexture_;
  std::shared_ptr<engine::Texture> mapTexture_;
};

}  // namespace game
