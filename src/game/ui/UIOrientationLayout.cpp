/*
 * Fits an object's rectangle and camera viewport to the shape of the window. Awake records the
 * authored values as the landscape placement, and Apply then runs there and in every LateUpdate.
 * It chooses between portrait, touch landscape and landscape, and writes only when the choice
 * changes.
 */
#include "game/ui/UIOrientationLayout.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace game {

ARENA_REGISTER_COMPONENT(UIOrientationLayout);

void RectPlacement::VisitFields(engine::FieldVisitor& v) {
  ARENA_FIELD(v, anchorMin);
  ARENA_FIELD(v, anchorMax);
  ARENA_FIELD(v, pivot);
  ARENA_FIELD(v, sizeDelta);
  ARENA_FIELD(v, anchoredPosition);
}

void UIOrientationLayout::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, portrait);
  ARENA_FIELD(v, touchLandscapeSet);
  ARENA_FIELD(v, touchLandscape);
  ARENA_FIELD(v, portraitViewport);
}

void UIOrientationLayout::Awake() {
  // Read before the first Apply, which may overwrite these values; after that the authored
  // landscape placement could not be recovered.
  if (auto* rt = GetComponent<engine::RectTransform>())
    landscape_ = {rt->anchorMin, rt->anchorMax, rt->pivot, rt->sizeDelta, rt->anchoredPosition};
  if (auto* camera = GetComponent<engine::Camera>()) landscapeViewport_ = camera->rect;
  Apply();
}

void UIOrientationLayout::LateUpdate() {
  Apply();
}

void UIOrientationLayout::Apply() {
  const auto& window = world().Service<engine::Window>();
  // A square window counts as landscape: 1080 by 1920 is portrait, 800 by 800 is not.
  const bool portraitScreen = window.height() > window.width();
  Placement placement = portraitScreen ? Placement::Portrait : Placement::Landscape;
  if (!portraitScreen && touchLandscapeSet && world().Service<engine::Platform>().mobile)
    placement = Placement::TouchLandscape;
  // applied_ lets the first call through, when there is no earlier placement to compare with.
  // After that, changes other code makes to the rectangle stay until the placement switches.
  if (applied_ && placement == placement_) return;
  applied_ = true;
  placement_ = placement;
  const RectPlacement& p = placement == Placement::Portrait         ? portrait
                           : placement == Placement::TouchLandscape ? touchLandscape
                                                                    : landscape_;
  if (auto* rt = GetComponent<engine::RectTransform>()) {
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->pivot = p.pivot;
    rt->sizeDelta = p.sizeDelta;
    rt->anchoredPosition = p.anchoredPosition;
  }
  // The viewport has only two forms, so touch landscape shares the landscape one.
  if (auto* camera = GetComponent<engine::Camera>())
    camera->rect = portraitScreen ? portraitViewport : landscapeViewport_;
}

}  // namespace game
