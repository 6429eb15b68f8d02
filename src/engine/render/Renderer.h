#pragma once
// The runtime's renderer, reached as world.Service<engine::Renderer>(). After LateUpdate of every
// frame it draws each enabled camera (lowest depth first) with the enabled mesh renderers, outlines,
// lines and particles of the layers the camera draws; the UI then paints over the window through DrawOverlay.
// With no open window (headless, tests) a null backend draws nothing: render textures then read back
// as their clear colour, and the bookkeeping (stats, registrations) stays the same.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/render/Painter2D.h"

namespace engine {

class Camera;
class Light;
class LineRenderer;
class MeshRenderer;
class Outline;
class ParticleSystem;
class RenderTexture;
class Texture;
class RenderBackend;

struct RenderStats {
  int cameras = 0;  // cameras drawn last frame
  int meshes = 0;   // mesh draws last frame (summed over cameras)
  int lines = 0;
  int particles = 0;
  int outlines = 0;     // outlined meshes drawn last frame (summed over cameras)
  int triangles2D = 0;  // UI triangles painted last frame
  int texts2D = 0;
};

class Renderer : public WorldSystem {
 public:
  Renderer();
  ~Renderer() override;

  int Order() const override { return 100; }
  void Render(World& world) override;

  // True when frames really reach a window (the GL backend is active).
  bool hasGraphics() const;
  Color ambientLight{0.35f, 0.37f, 0.42f, 1};

  // Paints 2D over everything drawn this frame (the UI calls it from its own Render step).
  void DrawOverlay(const std::function<void(Painter2D&)>& paint);
  // Text measurement of the active backend (an estimate without graphics).
  Vec2 MeasureText(const std::string& text, const std::string& font, float fontSize);

  // Copies what the camera last drew into `target` into a new picture of the same size.
  std::shared_ptr<Texture> ReadPixels(const RenderTexture& target);
  // Draws one camera now, outside the frame order (previews, one-off captures).
  void RenderCamera(Camera& camera);

  // A content texture by name (content/textures/<name>.png), loaded once; nullptr (logged once) when
  // missing.
  std::shared_ptr<Texture> LoadTexture(const std::string& name);

  const RenderStats& stats() const { return stats_; }

  // Registrations from the components' OnEnable/OnDisable.
  void Add(Camera* c) { Insert(cameras_, c); }
  void Remove(Camera* c) { Erase(cameras_, c); }
  void Add(Light* c) { Insert(lights_, c); }
  void Remove(Light* c) { Erase(lights_, c); }
  void Add(MeshRenderer* c) { Insert(meshes_, c); }
  void Remove(MeshRenderer* c) { Erase(meshes_, c); }
  void Add(LineRenderer* c) { Insert(lines_, c); }
  void Remove(LineRenderer* c) { Erase(lines_, c); }
  void Add(ParticleSystem* c) { Insert(particles_, c); }
  void Remove(ParticleSystem* c) { Erase(particles_, c); }
  void Add(Outline* c) { Insert(outlines_, c); }
  void Remove(Outline* c) { Erase(outlines_, c); }

  const std::vector<Camera*>& cameras() const { return cameras_; }
  const std::vector<Light*>& lights() const { return lights_; }
  const std::vector<MeshRenderer*>& meshRenderers() const { return meshes_; }
  const std::vector<LineRenderer*>& lineRenderers() const { return lines_; }
  const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }

 private:
  template <typename T>
  static void Insert(std::vector<T*>& v, T* c) {
    for (T* x : v)
      if (x == c) return;
    v.push_back(c);
  }
  template <typename T>
  static void Erase(std::vector<T*>& v, T* c) {
    std::erase(v, c);
  }
  RenderBackend& Backend(World& world);
  void DrawCamera(World& world, Camera& camera);

  World* world_ = nullptr;
  std::unique_ptr<RenderBackend> backend_;
  Subscription windowClosing_;
  bool backendHasGraphics_ = false;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<MeshRenderer*> meshes_;
  std::vector<LineRenderer*> lines_;
  std::vector<ParticleSystem*> particles_;
  std::vector<Outline*> outlines_;
  std::map<std::string, std::shared_ptr<Texture>> textures_;
  RenderStats stats_;
};

}  // namespace engine
