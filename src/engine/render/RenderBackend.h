#pragma once
// Inside the renderer: what one camera's pass hands to a backend, and the backend interface. The
// GL backend draws into the window's context; the null backend draws nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Painter2D.h"

namespace engine {

class Texture;
class RenderTexture;

struct MeshDraw {
  const Mesh* mesh = nullptr;
  Mat4 model{1};
  Color color;
  const Texture* texture = nullptr;
  Vec2 tiling{1, 1};
  bool unlit = false;
  bool transparent = false;  // blended over what is behind, without writing depth
};

// A mesh's outline: its far side, grown by `width` pixels around its centre, in one flat colour.
struct OutlineDraw {
  const Mesh* mesh = nullptr;
  Mat4 model{1};
  Color color;
  float width = 0;  // pixels
};

// Alpha-blended, unlit triangles of lines and particles; uv samples a round white dot.
struct EffectVertex {
  Vec3 position;
  Vec2 uv;
  Color color;
};

struct LightData {
  Vec3 direction;  // where the light shines to
  Color color;
};

struct CameraPass {
  Mat4 view{1}, projection{1};
  Rect viewport;  // pixels of the target
  const RenderTexture* target = nullptr;
  CameraClearFlags clear = CameraClearFlags::SolidColor;
  Color background;
  Color ambient;
  std::vector<LightData> lights;
  std::vector<MeshDraw> meshes;       // opaque ones first, then see-through ones farthest first
  std::vector<OutlineDraw> outlines;  // drawn after the opaque meshes, before the see-through ones
  std::vector<EffectVertex> effects;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual bool hasGraphics() const = 0;
  // Size of the window's drawable area this frame.
  virtual void BeginFrame(int width, int height) = 0;
  virtual void DrawPass(const CameraPass& pass) = 0;
  virtual void DrawOverlay(const std::function<void(Painter2D&)>& paint, int width, int height) = 0;
  // Reads the render target's pixels; false when the backend cannot.
  virtual bool ReadPixels(const RenderTexture& target, Texture& out) = 0;
  virtual Vec2 MeasureText(const std::string& text, const std::string& font, float fontSize) = 0;
  // Counts of the last overlay.
  int overlayTriangles = 0;
  int overlayTexts = 0;
};

std::unique_ptr<RenderBackend> MakeNullRenderBackend();
// Needs the window's GL context to be current; nullptr (with the reason) when it cannot start.
std::unique_ptr<RenderBackend> MakeGLRenderBackend(const std::string& contentDir, std::string& error);

}  // namespace engine
