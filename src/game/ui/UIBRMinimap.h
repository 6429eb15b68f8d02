#pragma once
// UIBRMinimap: the battle-royale minimap. It shows the overhead camera's picture in its frame, the local
// player's marker turned the way the character faces, and the current and next safe-zone circles.
// Every position comes from projecting a world position through the overhead camera: a viewport point
// (u, v) ((0, 0) bottom-left, (1, 1) top-right of the picture) lies at ((u - 0.5) W + a, (v - 0.5) H + b)
// from the frame's centre, W x H being the drawn map's size and (a, b) the lock offset that, with
// lockCenterAtPlayer, keeps the player at the centre and moves the map under it.
//
// When created: a zero uiMapSize becomes the frame's own size, and the frame is centred on its parent
// with that size; such a size then follows the parent (keeping the margin the frame had from it), so a
// minimap placed smaller on another screen shape still fills its place. Every frame (nothing without
// the overhead camera) every element is placed again.
// Circle images without a picture of their own get a ring drawn here.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {
class Image;
class RectTransform;
class Texture;
}  // namespace engine

namespace game {

class UIBRMinimap : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> container;
  engine::Ref<engine::Image> uiMap;
  engine::Ref<engine::RectTransform> uiPlayer;
  engine::Ref<engine::RectTransform> uiCurrentCircle;
  engine::Ref<engine::RectTransform> uiNextCircle;
  bool lockCenterAtPlayer = false;
  engine::Vec2 uiMapSize{0, 0};

  void VisitFields(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  // The lock offset of the last frame.
  engine::Vec2 lockOffset() const { return lockOffset_; }
  // Where a viewport point is drawn, from the frame's centre, with the current lock offset.
  engine::Vec2 MapPoint(engine::Vec2 viewport) const;

 private:
  void PlaceCircle(engine::RectTransform* circle, engine::Vec3 center, float radius, bool shown, bool placed);

  // Refits a size taken from the frame to the frame's parent.
  void FitToParent();

  engine::Vec2 lockOffset_{0, 0};
  bool fitsParent_ = false;
  engine::Vec2 parentMargin_{0, 0};
  engine::Ref<engine::Component> zone_;
  std::shared_ptr<engine::Texture> ring_;
};

}  // namespace game
