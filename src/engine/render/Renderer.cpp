/*
 * Turns the registered cameras, lights and drawables into one CameraPass per camera and hands it
 * to a backend. Render picks the backend that suits the window, begins the frame, clears the stats
 * and draws the enabled cameras; DrawCamera filters by layer, orders the meshes and turns lines
 * and particles into triangles that face the camera. DrawOverlay comes after that, since it needs
 * the world and backend stored by Backend. The component lists hold plain pointers without
 * ownership, so a component must be removed before it is destroyed.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Enabled lights past the fourth, in registration order, are left out of a pass.
constexpr size_t MAX_LIGHTS = 4;

// Two dots in a row are refused anywhere, even in a name like a..b; a slash inside the name
// passes, so subfolders work.
bool SafeContentName(const std::string& name) {
  // Names come from authored files; they stay inside the content directory.
  return !name.empty() && name.front() != '/' && name.find("..") == std::string::npos &&
         name.find('\\') == std::string::npos;
}

// Splits the quad into triangles 0-1-2 and 0-2-3, so the corners must run around its edge; in
// crossed order the quad would fold over itself.
void AddEffectQuad(std::vector<EffectVertex>& out, const Vec3 c[4], const Color col[4]) {
  static constexpr Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) out.push_back({c[i], uv[i], col[i]});
}

Color LerpColor(const Color& a, const Color& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

// Alpha is multiplied too, so a half-transparent material halves the alpha of each vertex.
Color Tint(const Color& a, const Color& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

Renderer::Renderer() = default;
// Unsubscribes first, because the closing callback captures this renderer and must not run once it
// is gone.
Renderer::~Renderer() {
  windowClosing_.Unsubscribe();
  backend_.reset();
}

bool Renderer::hasGraphics() const {
  return backend_ && backendHasGraphics_;
}

// Called before drawing so that a window opened or closed since the last call is noticed. The
// current backend stays while its kind matches what the window allows. If GL cannot start, the
// flag stays false and a later call with the window still open tries GL again.
RenderBackend& Renderer::Backend(World& world) {
  world_ = &world;
  auto* window = world.FindService<Window>();
  const bool wantGraphics = window && window->isOpen() && !world.Service<Platform>().headless;
  if (backend_ && backendHasGraphics_ == wantGraphics) return *backend_;
  backend_.reset();
  backendHasGraphics_ = false;
  if (wantGraphics) {
    std::string error;
    backend_ = MakeGLRenderBackend(world.Service<Platform>().contentDir, error);
    if (backend_) {
      backendHasGraphics_ = true;
      // The device objects go while their context still exists.
      windowClosing_ = window->onClosing.Subscribe([this] {
        backend_.reset();
        backendHasGraphics_ = false;
      });
    } else {
      Log::Error("[Renderer] cannot draw into the window: {}", error);
    }
  }
  // From here on a backend exists, so the returned reference is valid even after a failed GL
  // start.
  if (!backend_) backend_ = MakeNullRenderBackend();
  return *backend_;
}

void Renderer::Render(World& world) {
  RenderBackend& backend = Backend(world);
  const auto& window = world.Service<Window>();
  backend.BeginFrame(window.width(), window.height());
  stats_ = RenderStats{};
  std::vector<Camera*> order;
  for (Camera* c : cameras_)
    if (c->isActiveAndEnabled()) order.push_back(c);
  // The stable sort keeps cameras of equal depth in registration order: depths 1, 0, 0 draw as
  // second, third, first.
  std::stable_sort(order.begin(), order.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  for (Camera* c : order) DrawCamera(world, *c);
}

// Adds to the current stats instead of clearing them, and draws the camera even when it is
// disabled, as only Render checks that.
void Renderer::RenderCamera(Camera& camera) {
  World& world = camera.world();
  Backend(world);
  DrawCamera(world, camera);
}

void Renderer::DrawCamera(World&, Camera& camera) {
  ++stats_.cameras;
  // Comes before the graphics check so that a target records its clear colour even when nothing is
  // drawn; ReadPixels fills its picture with that colour.
  if (camera.targetTexture) {
    RenderTexture& rt = *camera.targetTexture;
    if (camera.clearFlags == CameraClearFlags::SolidColor) rt.lastClear_ = camera.backgroundColor;
    rt.rendered_ = true;
  }
  if (!backendHasGraphics_) return;  // nothing to draw into: skip building the pass

  CameraPass pass;
  pass.view = camera.worldToCameraMatrix();
  pass.projection = camera.projectionMatrix();
  pass.viewport = camera.pixelRect();
  pass.target = camera.targetTexture.get();
  pass.clear = camera.clearFlags;
  pass.background = camera.backgroundColor;
  pass.ambient = ambientLight;
  for (Light* l : lights_) {
    if (!l->isActiveAndEnabled() || pass.lights.size() >= MAX_LIGHTS) continue;
    const Color c = l->color;
    // Intensity scales the colour without a clamp: 0.6 at intensity 2 becomes 1.2.
    pass.lights.push_back(
        {l->transform().forward(), {c.r * l->intensity, c.g * l->intensity, c.b * l->intensity, 1}});
  }
  // Depends on registration alone: a light that is registered but inactive still keeps this
  // default light away.
  if (lights_.empty()) pass.lights.push_back({glm::normalize(Vec3(0.3f, -1.f, 0.5f)), {0.8f, 0.8f, 0.8f, 1}});

  // Opaque surfaces first in registration order; see-through ones after them, farthest first, so each
  // blends over everything behind it.
  const Vec3 eye = camera.transform().position();
  std::vector<std::pair<float, MeshDraw>> seeThrough;
  for (MeshRenderer* m : meshes_) {
    if (!m->isActiveAndEnabled() || !camera.DrawsLayer(m->layer())) continue;
    const Mat4 model = m->transform().localToWorldMatrix();
    const Mesh* mesh = m->sharedMesh().get();
    for (const Material& slot : m->materials()) {
      const Material& look = slot.Resolved();
      MeshDraw d;
      d.mesh = mesh;
      d.model = model;
      d.color = look.color;
      // The slot's own override wins, then the resolved material's override, then the named
      // texture. The raw pointer from LoadTexture outlives the temporary because textures_ keeps a
      // reference.
      d.texture = slot.textureOverride   ? slot.textureOverride.get()
                  : look.textureOverride ? look.textureOverride.get()
                  : look.texture.empty() ? nullptr
                                         : LoadTexture(look.texture).get();
      d.tiling = look.tiling;
      d.unlit = look.unlit;
      d.transparent = slot.isTransparent();
      if (d.transparent) {
        // The middle of the mesh's bounds, in world space, stands for the whole mesh. Squared
        // distance sorts the same as distance and saves the root.
        const Vec3 centre(model * Vec4((mesh->boundsMin + mesh->boundsMax) * 0.5f, 1));
        seeThrough.emplace_back(glm::dot(centre - eye, centre - eye), d);
      } else {
        pass.meshes.push_back(d);
      }
    }
  }
  for (Outline* o : outlines_) {
    if (!o->isActiveAndEnabled() || o->outlineWidth <= 0) continue;
    for (MeshRenderer* m : o->drawnRenderers()) {
      if (!camera.DrawsLayer(m->layer())) continue;
      pass.outlines.push_back(
          {m->sharedMesh().get(), m->transform().localToWorldMatrix(), o->outlineColor, o->outlineWidth});
    }
  }
  // Added, not assigned, because the cameras of a frame share one set of stats.
  stats_.outlines += static_cast<int>(pass.outlines.size());
  // Slots of one mesh have equal distances; the stable sort keeps them in slot order.
  std::stable_sort(seeThrough.begin(), seeThrough.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [distance, d] : seeThrough) pass.meshes.push_back(d);
  stats_.meshes += static_cast<int>(pass.meshes.size());

  const Vec3 camPos = camera.transform().position();
  const Vec3 camRight = camera.transform().right(), camUp = camera.transform().up();
  for (LineRenderer* l : lines_) {
    if (!l->isActiveAndEnabled() || !camera.DrawsLayer(l->layer()) || l->materials().empty()) continue;
    const Color tint = l->material().Resolved().color;
    const auto pts = l->WorldPositions();
    // A single point spans no segment, and the divisions by size() - 1 below need at least two
    // points.
    if (pts.size() < 2) continue;
    ++stats_.lines;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      // Measured by point index, not by length: with four points, segment 1 runs from 1/3 to 2/3
      // however far apart the points are.
      const float t0 = static_cast<float>(i) / static_cast<float>(pts.size() - 1);
      const float t1 = static_cast<float>(i + 1) / static_cast<float>(pts.size() - 1);
      const Vec3 dir = pts[i + 1] - pts[i];
      // This vector is at right angles to both the segment and the line to the camera, so the
      // strip shows its flat side. It vanishes when the segment points at the camera or has no
      // length; normalizing it would then give NaN, so the camera's right axis steps in.
      Vec3 side = glm::cross(dir, camPos - pts[i]);
      if (glm::length(side) < 1e-6f) side = camRight;
      side = glm::normalize(side);
      const float w0 = Lerp(l->startWidth, l->endWidth, t0) / 2,
                  w1 = Lerp(l->startWidth, l->endWidth, t1) / 2;
      const Vec3 c[4] = {pts[i] - side * w0, pts[i] + side * w0, pts[i + 1] + side * w1,
                         pts[i + 1] - side * w1};
      const Color c0 = Tint(LerpColor(l->startColor, l->endColor, t0), tint),
                  c1 = Tint(LerpColor(l->startColor, l->endColor, t1), tint);
      const Color cols[4] = {c0, c0, c1, c1};
      // Lines sample the dot's opaque middle only.
      const size_t first = pass.effects.size();
      AddEffectQuad(pass.effects, c, cols);
      for (size_t k = first; k < pass.effects.size(); ++k) pass.effects[k].uv = Vec2(0.5f, 0.5f);
    }
  }
  for (ParticleSystem* ps : particles_) {
    if (!ps->isActiveAndEnabled() || !camera.DrawsLayer(ps->layer()) || ps->materials().empty()) continue;
    const Color tint = ps->material().Resolved().color;
    for (const auto& p : ps->particles()) {
      const float h = ps->SizeOf(p) / 2;
      // Particles without a positive size are neither drawn nor counted.
      if (h <= 0) continue;
      const Color col = Tint(ps->ColorOf(p), tint);
      // The corners follow the camera's right and up axes, so the quad is parallel to the view
      // plane; size 2 reaches 1 unit each way.
      const Vec3 c[4] = {p.position - camRight * h - camUp * h, p.position + camRight * h - camUp * h,
                         p.position + camRight * h + camUp * h, p.position - camRight * h + camUp * h};
      const Color cols[4] = {col, col, col, col};
      AddEffectQuad(pass.effects, c, cols);
      ++stats_.particles;
    }
  }
  backend_->DrawPass(pass);
}

void Renderer::DrawOverlay(const std::function<void(Painter2D&)>& paint) {
  // The paint callback is not run at all without graphics, so it must not carry work that has to
  // happen every frame.
  if (!backend_ || !backendHasGraphics_ || !world_) return;
  const auto& window = world_->Service<Window>();
  backend_->DrawOverlay(paint, window.width(), window.height());
  stats_.triangles2D = backend_->overlayTriangles;
  stats_.texts2D = backend_->overlayTexts;
}

Vec2 Renderer::MeasureText(const std::string& text, const std::string& font, float fontSize) {
  // Text may be measured before the first frame; Backend replaces this null backend once a window
  // can be drawn into.
  if (!backend_) backend_ = MakeNullRenderBackend();
  return backend_->MeasureText(text, font, fontSize);
}

std::shared_ptr<Texture> Renderer::ReadPixels(const RenderTexture& target) {
  auto out = std::make_shared<Texture>(target.width(), target.height(), target.lastClearColor());
  if (backend_ && backendHasGraphics_ && target.rendered()) backend_->ReadPixels(target, *out);
  return out;
}

std::shared_ptr<Texture> Renderer::LoadTexture(const std::string& name) {
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  std::shared_ptr<Texture> tex;
  if (!SafeContentName(name)) {
    Log::Error("[Renderer] refused texture name \"{}\"", name);
  } else {
    World* w = world_ ? world_ : World::Current();
    const std::string dir = w ? w->Service<Platform>().contentDir : std::string();
    // A dot anywhere counts as an extension: wall becomes wall.png, while wall.jpg stays as it is.
    const bool hasExtension = name.find('.') != std::string::npos;
    const std::string path = dir + "/textures/" + name + (hasExtension ? "" : ".png");
    std::string error;
    tex = Texture::Load(path, error);
    if (!tex) Log::Error("[Renderer] {}", error);
  }
  // Failures are stored as null too, so a missing texture is tried and logged once, not on every
  // draw.
  textures_[name] = tex;
  return tex;
}

}  // namespace engine
