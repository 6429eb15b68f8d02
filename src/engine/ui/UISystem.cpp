#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

struct WalkState {
  float alpha = 1;
  bool blocks = true;
  bool clipped = false;
  Rect clip;
};

// The state below `o`, given the state above it; false when `o`'s tree cannot show or be hit.
WalkState Enter(const GameObject& o, const WalkState& above) {
  WalkState s = above;
  for (auto* g : o.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    if (g->ignoreParentGroups) {
      s.alpha = 1;
      s.blocks = true;
    }
    s.alpha *= Clamp01(g->alpha);
    s.blocks = s.blocks && g->blocksRaycasts;
  }
  if (auto* m = o.GetComponent<RectMask>(); m && m->enabled()) {
    if (auto* rt = o.GetComponent<RectTransform>()) {
      const Rect r = rt->screenRect();
      s.clip = s.clipped ? s.clip.Intersect(r) : r;
      s.clipped = true;
    }
  }
  return s;
}

template <typename Fn>
void Walk(GameObject& o, const WalkState& above, Fn& fn) {
  if (!o.activeInHierarchy() || o.destroying()) return;
  const WalkState s = Enter(o, above);
  fn(o, s);
  for (GameObject* child : std::vector<GameObject*>(o.transform().children())) Walk(*child, s, fn);
}

// Lays out `o`'s tree top-down: each object's layout groups arrange its children, then its rectangle
// follows its fields inside `parent` (the rectangle its children then sit in). A group arranges only
// its own object and children, so nothing above an object changes once it has been placed, and the
// rectangles handed down are the ones each element would look up for itself.
void LayOut(GameObject& o, const Canvas* root, const Rect& parent, const Rect& screen) {
  if (!o.activeInHierarchy() || o.destroying()) return;
  // Few objects have a group: look before collecting them.
  if (o.GetComponent<LayoutGroup>())
    for (auto* g : o.GetComponents<LayoutGroup>())
      if (g->enabled()) g->Arrange();
  const RectTransform* rt = o.GetComponent<RectTransform>();
  const Rect own = rt ? rt->SyncInLayout(root, parent) : screen;
  for (GameObject* child : o.transform().children()) LayOut(*child, nullptr, own, screen);
}

}  // namespace

void UISystem::Add(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void UISystem::Remove(Canvas* c) {
  std::erase(canvases_, c);
}

std::vector<Canvas*> UISystem::SortedCanvases() const {
  std::vector<Canvas*> out;
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && c->isRootCanvas() && c->visibleInView()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    const bool aw = a->isWorldSpace(), bw = b->isWorldSpace();
    if (aw != bw) return aw;  // the 3D view's labels lie under the screen's UI
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return aw && a->screenPoint().z > b->screenPoint().z;  // farther labels first
  });
  return out;
}

void UISystem::PlaceWorldCanvases() {
  // One view per camera per layout: hundreds of labels share the matrices.
  views_.clear();
  for (Canvas* c : canvases_) {
    if (!c->isActiveAndEnabled() || !c->isWorldSpace()) continue;
    Camera* camera = c->viewCamera();
    if (!camera) {
      c->Place();
      continue;
    }
    auto it = std::find_if(views_.begin(), views_.end(), [camera](auto& v) { return v.first == camera; });
    if (it == views_.end()) it = views_.insert(views_.end(), {camera, CanvasView::Of(*camera)});
    c->Place(it->second);
  }
}

void UISystem::Layout() {
  PlaceWorldCanvases();
  for (Canvas* c : SortedCanvases()) {
    const Vec2 size = c->screenSize();
    const Rect screen(0, 0, size.x, size.y);
    LayOut(c->gameObject(), c, screen, screen);
  }
}

std::vector<RaycastResult> UISystem::RaycastAll(Vec2 screen) {
  std::vector<RaycastResult> hits;
  int depth = 0;
  int order = 0;
  auto fn = [&](GameObject& o, const WalkState& s) {
    for (auto* g : o.GetComponents<Graphic>()) {
      ++depth;
      if (!g->enabled() || !g->raycastTarget || !s.blocks) continue;
      if (s.clipped && !s.clip.Contains(screen)) continue;
      if (!g->HitTest(screen)) continue;
      hits.push_back({&o, g, order, depth});
    }
  };
  for (Canvas* c : SortedCanvases()) {
    order = c->sortingOrder;
    Walk(c->gameObject(), WalkState{}, fn);
  }
  // Canvases were walked in drawing order, so later hits lie on top.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

void UISystem::Paint(Painter2D& painter) {
  for (Canvas* c : SortedCanvases()) {
    // Clips are pushed on entering a masked element and popped after its tree.
    std::function<void(GameObject&, const WalkState&)> paintTree = [&](GameObject& o,
                                                                       const WalkState& above) {
      if (!o.activeInHierarchy() || o.destroying()) return;
      const WalkState s = Enter(o, above);
      const bool pushes = s.clipped && (!above.clipped || !(s.clip == above.clip));
      if (pushes) painter.PushClip(s.clip);
      if (s.alpha > 0) {
        PaintContext ctx;
        ctx.alpha = s.alpha;
        for (auto* g : o.GetComponents<Graphic>())
          if (g->enabled()) g->Paint(painter, ctx);
      }
      // A group below may ignore this one's opacity, so the children are visited even at 0.
      for (GameObject* child : std::vector<GameObject*>(o.transform().children())) paintTree(*child, s);
      if (pushes) painter.PopClip();
    };
    paintTree(c->gameObject(), WalkState{});
  }
}

void UISystem::Render(World& world) {
  Layout();
  auto& renderer = world.Service<Renderer>();
  if (!renderer.hasGraphics()) return;
  renderer.DrawOverlay([this](Painter2D& p) { Paint(p); });
}

}  // namespace engine
