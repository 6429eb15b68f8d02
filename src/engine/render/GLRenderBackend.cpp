// The OpenGL 3.3 core backend: lit primitive meshes, alpha-blended lines and particles, render
// targets, and the UI's 2D painting through Dear ImGui's draw lists and its OpenGL 3 renderer.
#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// The attribute locations must match the layout set up in MeshBuffers(), and the uniforms are
// looked up by these exact names in DrawPass() and DrawMesh(). Normals get their own matrix
// because uModel would tilt them under uneven scaling.
const char* MESH_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec2 uTiling;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vNormal = uNormalMat * aNormal;
  vUv = aUv * uTiling;
  gl_Position = uViewProj * uModel * vec4(aPos, 1.0);
}
)";

// uLightDir is the direction the light travels, hence the minus sign in the dot product. Lighting
// scales only the colour, so alpha stays that of the tint and texture. The array size of 4 is also
// the limit applied to lightCount in DrawPass().
const char* MESH_FS = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform int uUseTex;
uniform int uUnlit;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec3 uLightDir[4];
uniform vec3 uLightColor[4];
out vec4 fragColor;
void main() {
  vec4 c = uColor;
  if (uUseTex == 1) c *= texture(uTex, vUv);
  if (uUnlit == 0) {
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient;
    for (int i = 0; i < uLightCount; ++i) light += uLightColor[i] * max(dot(n, -uLightDir[i]), 0.0);
    c.rgb *= light;
  }
  fragColor = c;
}
)";

// Effect vertices arrive in world space, so there is no model matrix. The locations must match the
// attributes that Init() records in effectVao_.
const char* EFFECT_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* EFFECT_FS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

// Returns 0 on failure, with the driver's log (cut to the buffer's size) in error and the shader
// object already deleted.
GLuint Compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns 0 on failure with the reason in error, leaving no shader or program behind on any path.
GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // GL only marks an attached shader for deletion, so the program keeps what it needs and both
  // shaders go away together with it.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("program: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Device objects remember which backend made them: another context's names mean nothing here, and
// once the backend is gone nothing may be deleted through GL.
struct GLResource : GpuResource {
  // Points at the backend's alive_ token. It expires when that backend is destroyed, and comparing
  // it with alive_ tells whether the object belongs to the backend asking.
  std::weak_ptr<int> owner;
  bool Alive() const { return !owner.expired(); }
};

struct GLTexture : GLResource {
  GLuint id = 0;
  ~GLTexture() override {
    if (Alive() && id) glDeleteTextures(1, &id);
  }
};

// count is the number of indices, as glDrawElements wants it, not the number of triangles.
struct GLMesh : GLResource {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  ~GLMesh() override {
    if (!Alive()) return;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
};

// depth stays 0 when the render texture asks for no depth bits.
struct GLTarget : GLResource {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  ~GLTarget() override {
    if (!Alive()) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
  }
};

// Channels are clamped before rounding to bytes, so 0.5 becomes 128 and anything above 1 becomes
// 255.
ImU32 ToImColor(const Color& c) {
  auto b = [](float v) { return static_cast<ImU32>(std::lround(Clamp01(v) * 255.f)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// An empty file counts as a failure, so a caller that gets true has at least one byte.
bool ReadFile(const std::string& path, std::vector<char>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !out.empty();
}

// Glyphs are rasterised into the atlas once at this pixel size; measuring and drawing scale them
// to the size asked for.
constexpr float FONT_RASTER_SIZE = 28.f;
constexpr const char* DEFAULT_FONT = "DejaVuSans";
constexpr const char* SYSTEM_FONT_DIR = "/usr/share/fonts/truetype/dejavu";

// Draws camera passes straight through GL and the UI through a private ImGui context. Painter2D is
// a private base, so painting is reached only through the reference DrawOverlay() hands to its
// callback. GPU objects live in the gpu slots of textures, meshes and render textures and are made
// on first use. Its GL context must be current for construction work, drawing and destruction
// alike.
class GLRenderBackend : public RenderBackend, private Painter2D {
 public:
  explicit GLRenderBackend(std::string contentDir) : contentDir_(std::move(contentDir)) {}

  // Returns false with the reason in error. Members set up before the failure are left for the
  // destructor to release.
  bool Init(std::string& error) {
    meshProgram_ = Link(MESH_VS, MESH_FS, error);
    if (!meshProgram_) return false;
    effectProgram_ = Link(EFFECT_VS, EFFECT_FS, error);
    if (!effectProgram_) return false;
    glGenVertexArrays(1, &effectVao_);
    glGenBuffers(1, &effectVbo_);
    // The vertex array remembers both the layout and the buffer it reads from, so DrawPass() only
    // has to refill effectVbo_ and bind this.
    glBindVertexArray(effectVao_);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                          reinterpret_cast<void*>(offsetof(EffectVertex, color)));
    glBindVertexArray(0);

    // A round white dot with soft edges for particles; its middle is opaque for lines.
    dot_.SetPixels(32, 32, std::vector<uint8_t>(32 * 32 * 4, 255));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // d is the distance from the centre as a fraction of the radius. Alpha stays 1 up to d =
        // 0.75, is 0.5 at 0.875 and reaches 0 at the rim.
        const float d = std::hypot(x + 0.5f - 16.f, y + 0.5f - 16.f) / 16.f;
        dot_.SetPixel(x, y, {1, 1, 1, Clamp01((1.f - d) * 4.f)});
      }

    previousContext_ = ImGui::GetCurrentContext();
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // Without file names ImGui writes no settings or log file to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // LoadFont() adds to the atlas of the current ImGui context, so this has to come after the
    // switch to imgui_.
    LoadFont(DEFAULT_FONT);
    LoadFont(std::string(DEFAULT_FONT) + "-Bold");
    // Leaves at least one font in the atlas, which Font() relies on as its last resort.
    if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
    io.Fonts->Build();  // text can be measured before the first frame is painted
    const bool ok = ImGui_ImplOpenGL3_Init("#version 330 core");
    // Switched back before ok is tested, so the caller's context is restored on failure too.
    ImGui::SetCurrentContext(previousContext_);
    if (!ok) {
      error = "the UI renderer cannot start";
      return false;
    }
    return true;
  }

  ~GLRenderBackend() override {
    if (imgui_) {
      ImGuiContext* prev = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(imgui_);
      ImGui_ImplOpenGL3_Shutdown();
      // The font atlas goes with the context. This must happen before the members are destroyed,
      // because the atlas points into the bytes held by fontData_.
      ImGui::DestroyContext(imgui_);
      ImGui::SetCurrentContext(prev == imgui_ ? nullptr : prev);
    }
    alive_.reset();  // resources still held elsewhere stop touching GL
    // GL ignores the name 0 in these calls, so they also work after an Init() that stopped
    // halfway.
    glDeleteProgram(meshProgram_);
    glDeleteProgram(effectProgram_);
    glDeleteVertexArrays(1, &effectVao_);
    glDeleteBuffers(1, &effectVbo_);
  }

  bool hasGraphics() const override { return true; }

  // The size is kept for passes that draw to the window. Fonts asked for since the last frame are
  // added here because ImGui's atlas must not change between NewFrame() and Render().
  void BeginFrame(int width, int height) override {
    width_ = width;
    height_ = height;
    if (!pendingFonts_.empty()) RebuildFonts();
  }

  // Draws one camera: clear, opaque meshes, outlines, see-through meshes, then effects. Each step
  // depends on the depth left by the ones before it, so the order matters.
  void DrawPass(const CameraPass& pass) override {
    GLuint fbo = 0;
    int targetW = width_, targetH = height_;
    if (pass.target) {
      // Target() may bind framebuffers and textures while creating the target, so the framebuffer
      // for this pass is bound only after it.
      const GLTarget& t = Target(*pass.target);
      fbo = t.fbo;
      targetW = t.width;
      targetH = t.height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    const GLint vx = static_cast<GLint>(std::lround(pass.viewport.x));
    const GLint vy = static_cast<GLint>(std::lround(pass.viewport.y));
    const GLsizei vw = static_cast<GLsizei>(std::lround(pass.viewport.width));
    const GLsizei vh = static_cast<GLsizei>(std::lround(pass.viewport.height));
    if (vw <= 0 || vh <= 0 || targetW <= 0 || targetH <= 0) return;
    glViewport(vx, vy, vw, vh);
    // glClear ignores the viewport but obeys the scissor box. Without it, a camera covering a
    // corner of the window would wipe what other cameras drew around it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    // glClear also obeys the write masks, so a depth mask left off would keep the old depth
    // values.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (pass.clear == CameraClearFlags::SolidColor) {
      glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (pass.clear == CameraClearFlags::DepthOnly) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    const Mat4 viewProj = pass.projection * pass.view;

    glUseProgram(meshProgram_);
    glUniformMatrix4fv(Uniform(meshProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(Uniform(meshProgram_, "uAmbient"), pass.ambient.r, pass.ambient.g, pass.ambient.b);
    // Lights past the fourth are dropped, since the shader's arrays hold no more.
    const int lightCount = static_cast<int>(std::min<size_t>(pass.lights.size(), 4));
    glUniform1i(Uniform(meshProgram_, "uLightCount"), lightCount);
    for (int i = 0; i < lightCount; ++i) {
      const auto& l = pass.lights[static_cast<size_t>(i)];
      // Array elements are looked up one by one under names such as "uLightDir[2]".
      const std::string idx = "[" + std::to_string(i) + "]";
      glUniform3f(Uniform(meshProgram_, "uLightDir" + idx), l.direction.x, l.direction.y, l.direction.z);
      glUniform3f(Uniform(meshProgram_, "uLightColor" + idx), l.color.r, l.color.g, l.color.b);
    }
    glUniform1i(Uniform(meshProgram_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    // Opaque meshes first, then see-through ones over them without writing depth (the renderer
    // hands them over in that order).
    glDisable(GL_BLEND);
    for (const auto& d : pass.meshes)
      if (!d.transparent) DrawMesh(d);
    // Needs the depth of the opaque meshes to hide the inner part of each hull, and comes before
    // blending is switched on.
    if (!pass.outlines.empty()) DrawOutlines(pass, vh);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that a see-through surface does not make an opaque target
    // see-through. Alpha 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, while using the source alpha as
    // factor would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // A see-through solid shows its near side only, or its far side would fade it twice.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (const auto& d : pass.meshes)
      if (d.transparent) {
        // Set for each mesh, as a mirrored model turns its front faces round and back-face culling
        // would then remove the near side.
        FaceWinding(pass.view, d.model);
        DrawMesh(d);
      }
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    // Effects are loose triangles in world space, drawn last with depth testing but no depth
    // writes, so opaque meshes hide them while they do not hide one another.
    if (!pass.effects.empty()) {
      glUseProgram(effectProgram_);
      glUniformMatrix4fv(Uniform(effectProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniform1i(Uniform(effectProgram_, "uTex"), 0);
      glBindTexture(GL_TEXTURE_2D, TextureId(dot_));
      glBindVertexArray(effectVao_);
      glBindBuffer(GL_ARRAY_BUFFER, effectVbo_);
      // The whole buffer is replaced on each pass, so its size may change freely from one pass to
      // the next.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pass.effects.size() * sizeof(EffectVertex)),
                   pass.effects.data(), GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(pass.effects.size()));
      glBindVertexArray(0);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Wraps one ImGui frame around the callback. paint gets this object as its Painter2D and may use
  // it only during the call, as list_ is set just for that time.
  void DrawOverlay(const std::function<void(Painter2D&)>& paint, int width, int height) override {
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // A minimised window can report a size of 0, so ImGui is given at least one pixel.
    io.DisplaySize = ImVec2(static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height)));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui wants a positive time step; the shapes and text painted here do not depend on it.
    io.DeltaTime = 1.f / 60.f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // The background list needs no ImGui window, so the painter can draw anywhere on the screen.
    list_ = ImGui::GetBackgroundDrawList();
    overlayHeight_ = static_cast<float>(height);
    overlayTriangles = 0;
    overlayTexts = 0;
    clips_.clear();
    paint(*this);
    while (!clips_.empty()) PopClip();
    // Triangles() and Text() test this and do nothing outside an overlay.
    list_ = nullptr;
    ImGui::Render();
    // The overlay goes to the window, whatever framebuffer was bound before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(prev == imgui_ ? nullptr : prev);
  }

  // Reads only what this backend has already drawn: a target with no framebuffer of its own here
  // gives false and is not created.
  bool ReadPixels(const RenderTexture& target, Texture& out) override {
    auto* t = dynamic_cast<GLTarget*>(target.gpu.get());
    if (!t || !t->Alive() || t->owner.lock() != alive_) return false;
    std::vector<uint8_t> px(static_cast<size_t>(t->width) * t->height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    out.SetPixels(t->width, t->height, std::move(px));  // GL rows run bottom-up, as ours do
    return true;
  }

  // Measures in the regular weight. A font seen for the first time is measured with a fallback
  // until the next frame, so the result can change once it has loaded.
  Vec2 MeasureText(const std::string& text, const std::string& font, float fontSize) override {
    ImFont* f = Font(font, false);
    if (!f) return {0, fontSize};
    // FLT_MAX and 0 switch off clipping and wrapping, so only newlines in the text start a new
    // row.
    const ImVec2 s = f->CalcTextSizeA(fontSize, FLT_MAX, 0, text.c_str(), text.c_str() + text.size());
    return {s.x, s.y};
  }

 private:
  // ---- Painter2D over the background draw list, flipping to its top-left origin.
  ImVec2 Flip(Vec2 p) const { return ImVec2(p.x, overlayHeight_ - p.y); }

  // The rect's y is its bottom edge, while ImGui wants the top-left corner first. With an overlay
  // 600 high, y 100 and height 50 become 450 to 500. Passing true intersects with the clip in
  // force, so nested clips can only narrow it.
  void PushClip(const Rect& r) override {
    ImVec2 lo(r.x, overlayHeight_ - (r.y + r.height)), hi(r.x + r.width, overlayHeight_ - r.y);
    list_->PushClipRect(lo, hi, true);
    clips_.push_back(r);
  }
  void PopClip() override {
    // An unmatched pop is ignored, which keeps ImGui's own outermost clip rectangle on its stack.
    if (clips_.empty()) return;
    clips_.pop_back();
    list_->PopClipRect();
  }

  void Triangles(const Vec2* points, const Vec2* uvs, size_t count, Color color,
                 const Texture* texture) override {
    if (!list_ || count < 3 || color.a <= 0) return;
    // Leftover points that do not make a triangle are dropped: 8 points draw 2 triangles.
    count -= count % 3;
    const ImU32 col = ToImColor(color);
    if (texture)
      list_->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(TextureId(*texture))));
    // Untextured shapes sample the atlas's white pixel, so they share a texture with the text and
    // need no separate shader.
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    // Reserves exactly one index and one vertex per point; the loop must write them all, as
    // PrimVtx() adds one of each.
    list_->PrimReserve(static_cast<int>(count), static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
      const ImVec2 uv = texture && uvs ? ImVec2(uvs[i].x, uvs[i].y) : white;
      list_->PrimVtx(Flip(points[i]), uv, col);
    }
    if (texture) list_->PopTextureID();
    overlayTriangles += static_cast<int>(count / 3);
  }

  // A word with its trailing spaces, in one colour and font. width includes those spaces.
  struct Segment {
    std::string text;
    ImU32 color;
    ImFont* font;
    float width;
  };
  struct Line {
    std::vector<Segment> segments;
    float width = 0;
  };

  // Works in two passes. The first splits the runs into measured words and fills lines, carrying
  // the current line from one run to the next so that a change of colour or weight does not break
  // it. The second places the lines by the block's alignment.
  void Text(const TextBlock& block) override {
    if (!list_ || block.runs.empty() || block.fontSize <= 0) return;
    const float size = block.fontSize;
    // Starts with one line so that lines.back() is valid from the first word on.
    std::vector<Line> lines(1);
    for (const auto& run : block.runs) {
      ImFont* font = Font(block.font, run.bold);
      if (!font) return;
      const ImU32 col = ToImColor(run.color);
      size_t i = 0;
      const std::string& s = run.text;
      while (i < s.size()) {
        if (s[i] == '\n') {
          lines.emplace_back();
          ++i;
          continue;
        }
        // One word with the spaces that follow it.
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\n') ++j;
        while (j < s.size() && s[j] == ' ') ++j;
        // If the run starts with spaces they form a segment of their own, so i moves forward on
        // every turn.
        std::string word = s.substr(i, j - i);
        float w = font->CalcTextSizeA(size, FLT_MAX, 0, word.c_str(), word.c_str() + word.size()).x;
        Line* line = &lines.back();
        // A word wider than the rect stays on a line of its own, since an empty line is never
        // wrapped. Half a pixel of slack absorbs rounding: in a rect 100 wide, a line of 60 takes
        // a word of 40.4 but not one of 41.
        if (block.wrap && line->width > 0 && line->width + w > block.rect.width + 0.5f) {
          lines.emplace_back();
          line = &lines.back();
        }
        line->segments.push_back({std::move(word), col, font, w});
        line->width += w;
        i = j;
      }
    }
    // The floor keeps lines moving downwards even when the spacing is 0 or negative.
    const float lineHeight = size * std::max(0.1f, block.lineSpacing);
    const float total = lineHeight * static_cast<float>(lines.size());
    // The enum is read as a 3 by 3 grid, row by row: 5 gives row 1 and column 2, the middle right.
    const int a = static_cast<int>(block.alignment);
    const int row = a / 3, column = a % 3;  // rows: upper, middle, lower; columns: left, centre, right
    const Rect& r = block.rect;
    // top is the upper edge of the first line with y pointing up. For a rect at y 0 of height 100
    // and 40 of text, the middle row starts at 70 and ends at 30.
    float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + total) / 2 : r.y + total;
    for (const auto& line : lines) {
      // Trailing spaces do not count when lining up the right or centre.
      float width = line.width;
      if (!line.segments.empty()) {
        // Only the last segment can hold the line's trailing spaces, so it alone is measured again
        // without them; a segment of nothing but spaces counts as empty.
        const auto& last = line.segments.back();
        size_t end = last.text.find_last_not_of(' ');
        std::string trimmed = end == std::string::npos ? std::string() : last.text.substr(0, end + 1);
        width -=
            last.width -
            last.font->CalcTextSizeA(size, FLT_MAX, 0, trimmed.c_str(), trimmed.c_str() + trimmed.size()).x;
      }
      float x = column == 0 ? r.x : column == 1 ? r.x + (r.width - width) / 2 : r.x + r.width - width;
      for (const auto& seg : line.segments) {
        list_->AddText(seg.font, size, Flip(Vec2(x, top)), seg.color, seg.text.c_str(),
                       seg.text.c_str() + seg.text.size());
        x += seg.width;
      }
      top -= lineHeight;
    }
    ++overlayTexts;
  }

  // ---- fonts
  std::string FindFontFile(const std::string& name) const {
    // The content folder comes first, so a font shipped there wins over a system font of the same
    // name. An empty result means neither has it.
    for (const std::string& dir : {contentDir_ + "/fonts", std::string(SYSTEM_FONT_DIR)}) {
      const std::string path = dir + "/" + name + ".ttf";
      if (std::ifstream(path).good()) return path;
    }
    return {};
  }

  // Tries each name once and remembers the outcome, failures included. imgui_ must be the current
  // context, and the atlas has to be built again before a new font can be used.
  bool LoadFont(const std::string& name) {
    if (fonts_.count(name)) return fonts_[name] != nullptr;
    // Stored before anything can fail, so every early return leaves a null entry and Font() does
    // not queue the name again.
    fonts_[name] = nullptr;
    // The name is joined to a folder to make a path, so it has to be a plain file name.
    if (name.find("..") != std::string::npos || name.find('/') != std::string::npos) return false;
    const std::string path = FindFontFile(name);
    auto data = std::make_unique<std::vector<char>>();
    if (path.empty() || !ReadFile(path, *data)) {
      Log::Warning("[Renderer] font \"{}\" not found; using the default font", name);
      return false;
    }
    ImFontConfig cfg;
    // The atlas neither copies nor frees the bytes. It reads them whenever it is built, so
    // fontData_ must hold them as long as the atlas exists.
    cfg.FontDataOwnedByAtlas = false;
    cfg.OversampleH = 2;
    // First and last code points in pairs, ended by 0. ImGui keeps the pointer instead of a copy,
    // hence static.
    static const ImWchar ranges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0x2000, 0x206F, 0x20A0,
                                     0x20CF, 0x2190, 0x21FF, 0x25A0, 0x25FF, 0x2600, 0x26FF, 0};
    ImFont* f = ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data->data(), static_cast<int>(data->size()),
                                                           FONT_RASTER_SIZE, &cfg, ranges);
    fonts_[name] = f;
    // Moving the unique_ptr does not move the bytes, so the address given to the atlas stays
    // valid.
    fontData_.push_back(std::move(data));
    return f != nullptr;
  }

  // Never loads anything itself, since it can run in the middle of an ImGui frame. It returns the
  // requested font, else the default in the same weight, else the atlas's first font, or null if
  // there is none.
  ImFont* Font(const std::string& requested, bool bold) {
    std::string name = requested.empty() ? DEFAULT_FONT : requested;
    if (bold) name += "-Bold";
    auto it = fonts_.find(name);
    if (it != fonts_.end() && it->second) return it->second;
    // A name can be queued several times in one frame; after the first, LoadFont() answers from
    // fonts_.
    if (it == fonts_.end()) pendingFonts_.push_back(name);  // joins the atlas next frame
    auto def = fonts_.find(bold ? std::string(DEFAULT_FONT) + "-Bold" : DEFAULT_FONT);
    if (def != fonts_.end() && def->second) return def->second;
    // MeasureText() can bring us here outside an overlay, when another ImGui context or none is
    // current.
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    ImFont* any = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    ImGui::SetCurrentContext(prev);
    return any;
  }

  void RebuildFonts() {
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    bool added = false;
    // LoadFont() has to stand on the left of ||, or the first success would skip the remaining
    // names.
    for (auto& name : pendingFonts_) added = LoadFont(name) || added;
    pendingFonts_.clear();
    if (added) {
      ImGui::GetIO().Fonts->Build();
      // Building packs the glyphs anew, so the old texture no longer matches their coordinates and
      // is replaced.
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui::SetCurrentContext(prev == imgui_ ? nullptr : prev);
  }

  // ---- device objects
  GLint Uniform(GLuint program, const std::string& name) {
    auto key = std::make_pair(program, name);
    auto it = uniforms_.find(key);
    if (it != uniforms_.end()) return it->second;
    GLint loc = glGetUniformLocation(program, name.c_str());
    // A location of -1 is cached as well; GL ignores uniform calls made with it.
    uniforms_[key] = loc;
    return loc;
  }

  // Returns the slot's object if it has the right type and belongs to this backend, otherwise puts
  // a new one in its place. A new object has no GL names yet, so the caller must create them.
  template <typename T>
  T* Own(std::shared_ptr<GpuResource>& slot) {
    auto* r = dynamic_cast<T*>(slot.get());
    if (r && r->owner.lock() == alive_) return r;
    auto made = std::make_shared<T>();
    made->owner = alive_;
    slot = made;
    return made.get();
  }

  GLuint TextureId(const Texture& tex) {
    // Has to be worked out before Own(), which fills the slot and so hides that the object is new.
    const bool fresh = !dynamic_cast<GLTexture*>(tex.gpu.get()) ||
                       static_cast<GLTexture*>(tex.gpu.get())->owner.lock() != alive_;
    auto* t = Own<GLTexture>(tex.gpu);
    // Uploads all pixels again whenever the texture's version has moved on. The upload binds the
    // texture, but an unchanged one is not bound, so callers must bind the returned name
    // themselves.
    if (fresh || tex.gpuVersion != tex.version()) {
      if (!t->id) glGenTextures(1, &t->id);
      glBindTexture(GL_TEXTURE_2D, t->id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width(), tex.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   tex.pixels().empty() ? nullptr : tex.pixels().data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      tex.gpuVersion = tex.version();
    }
    return t->id;
  }

  // Uploads a mesh once. Later edits to its vertices or indices are not seen while the gpu slot
  // keeps this object.
  const GLMesh& MeshBuffers(const Mesh& mesh) {
    const bool fresh = !dynamic_cast<GLMesh*>(mesh.gpu.get()) ||
                       static_cast<GLMesh*>(mesh.gpu.get())->owner.lock() != alive_;
    auto* m = Own<GLMesh>(mesh.gpu);
    if (fresh) {
      glGenVertexArrays(1, &m->vao);
      glGenBuffers(1, &m->vbo);
      glGenBuffers(1, &m->ibo);
      glBindVertexArray(m->vao);
      glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                   mesh.vertices.data(), GL_STATIC_DRAW);
      // The vertex array records the index buffer binding, so this must happen while m->vao is
      // bound.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                   mesh.indices.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<void*>(offsetof(MeshVertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
      glBindVertexArray(0);
      m->count = static_cast<GLsizei>(mesh.indices.size());
    }
    return *m;
  }

  // Takes the size from the render texture at creation only. A new framebuffer is left bound.
  const GLTarget& Target(const RenderTexture& rt) {
    auto* t = dynamic_cast<GLTarget*>(rt.gpu.get());
    if (t && t->owner.lock() == alive_) return *t;
    t = Own<GLTarget>(rt.gpu);
    t->width = rt.width();
    t->height = rt.height();
    glGenFramebuffers(1, &t->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glGenTextures(1, &t->color);
    glBindTexture(GL_TEXTURE_2D, t->color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
    // With no depth attachment GL's depth test always passes, so meshes then cover each other in
    // drawing order.
    if (rt.depthBits() > 0) {
      glGenRenderbuffers(1, &t->depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
      glRenderbufferStorage(GL_RENDERBUFFER,
                            rt.depthBits() <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, t->width,
                            t->height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
    }
    // An incomplete target is logged and still returned, so the failure does not stop the pass.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      Log::Error("[Renderer] render texture {}x{} is incomplete", t->width, t->height);
    return *t;
  }

  // Meshes wind outwards counter-clockwise; a mirroring view or model (the view flips Z) turns that
  // around on screen.
  static void FaceWinding(const Mat4& view, const Mat4& model) {
    // The 3x3 part drops translation. The camera's Z flip alone makes the determinant negative, so
    // an ordinary model gets GL_CW and a mirrored one, flipped twice, gets GL_CCW.
    glFrontFace(glm::determinant(glm::mat3(view * model)) < 0 ? GL_CW : GL_CCW);
  }

  // Inverted hulls: the far side of each mesh grown around its centre by as many world units as
  // `width` pixels span at its distance, drawn over the opaque scene with the depth test, so only the
  // part outside the model's own silhouette shows.
  void DrawOutlines(const CameraPass& pass, GLsizei viewportHeight) {
    // The last element is 0 in a perspective matrix and 1 in an orthographic one.
    const bool perspective = pass.projection[3][3] == 0.f;
    const float focal = pass.projection[1][1];  // 1 / tan(half the view's height)
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    for (const OutlineDraw& o : pass.outlines) {
      if (!o.mesh || o.mesh->indices.empty() || viewportHeight <= 0 || focal <= 0) continue;
      const Vec3 centre = (o.mesh->boundsMin + o.mesh->boundsMax) * 0.5f;
      const Vec3 size = o.mesh->boundsMax - o.mesh->boundsMin;
      const Vec4 eye = pass.view * o.model * Vec4(centre, 1);
      // Orthographic size does not change with distance, so 1 drops it from the formula below.
      const float distance = perspective ? std::max(-eye.z, 1e-3f) : 1.f;
      // World units covered by o.width pixels. With width 3, distance 6, focal 2 and a viewport
      // 600 high, this is 36 / 1200 = 0.03.
      const float grow = o.width * 2.f * distance / (focal * static_cast<float>(viewportHeight));
      Vec3 k(1);
      for (int axis = 0; axis < 3; ++axis) {
        const float extent = size[axis] * glm::length(Vec3(o.model[axis]));
        // The hull grows on both sides, hence twice grow: an extent of 2 and a grow of 0.03 scale
        // by 1.03. A flat axis keeps its scale of 1, which avoids dividing by zero.
        if (extent > 1e-5f) k[axis] = 1.f + 2.f * grow / extent;
      }
      // Read from right to left: move the centre to the origin, scale, move back, then apply the
      // model, so the hull grows evenly around the mesh's centre.
      const Mat4 hull = o.model * glm::translate(Mat4(1), centre) * glm::scale(Mat4(1), k) *
                        glm::translate(Mat4(1), -centre);
      FaceWinding(pass.view, hull);
      MeshDraw d;
      d.mesh = o.mesh;
      d.model = hull;
      d.color = o.color;
      d.unlit = true;
      DrawMesh(d);
    }
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
  }

  // Expects meshProgram_ in use and texture unit 0 active; blending, culling and depth state are
  // up to the caller.
  void DrawMesh(const MeshDraw& d) {
    if (!d.mesh || d.mesh->indices.empty()) return;
    const GLMesh& m = MeshBuffers(*d.mesh);
    // The inverse transpose keeps normals at right angles to stretched surfaces: scaling x by 2
    // scales a normal's x by 0.5. The shader normalises the result.
    const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(d.model)));
    glUniformMatrix4fv(Uniform(meshProgram_, "uModel"), 1, GL_FALSE, glm::value_ptr(d.model));
    glUniformMatrix3fv(Uniform(meshProgram_, "uNormalMat"), 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform4f(Uniform(meshProgram_, "uColor"), d.color.r, d.color.g, d.color.b, d.color.a);
    glUniform2f(Uniform(meshProgram_, "uTiling"), d.tiling.x, d.tiling.y);
    glUniform1i(Uniform(meshProgram_, "uUnlit"), d.unlit ? 1 : 0);
    glUniform1i(Uniform(meshProgram_, "uUseTex"), d.texture ? 1 : 0);
    if (d.texture) glBindTexture(GL_TEXTURE_2D, TextureId(*d.texture));
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
  }

  std::string contentDir_;
  // Only its identity and lifetime matter, not the number inside. GPU objects hold it weakly, so
  // resetting it cuts them all off from GL at once.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  GLuint meshProgram_ = 0, effectProgram_ = 0, effectVao_ = 0, effectVbo_ = 0;
  std::map<std::pair<GLuint, std::string>, GLint> uniforms_;
  Texture dot_;
  int width_ = 0, height_ = 0;
  ImGuiContext* imgui_ = nullptr;
  ImGuiContext* previousContext_ = nullptr;
  ImDrawList* list_ = nullptr;
  float overlayHeight_ = 0;
  std::vector<Rect> clips_;
  // A null value means loading was tried and failed; a missing key means it has not been tried.
  std::map<std::string, ImFont*> fonts_;
  // Each file sits in its own allocation, so adding another does not move the bytes the atlas
  // points to.
  std::vector<std::unique_ptr<std::vector<char>>> fontData_;
  std::vector<std::string> pendingFonts_;
};

}  // namespace

// Needs a current GL context. On failure it returns null with the reason in error, and the
// half-built backend is destroyed on the way out.
std::unique_ptr<RenderBackend> MakeGLRenderBackend(const std::string& contentDir, std::string& error) {
  auto backend = std::make_unique<GLRenderBackend>(contentDir);
  if (!backend->Init(error)) return nullptr;
  return backend;
}

}  // namespace engine
