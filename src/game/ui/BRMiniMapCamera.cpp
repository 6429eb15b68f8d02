/*
 * Takes one picture of the battle-royale scene from above and keeps it as a texture. Awake claims
 * the single-instance slot and points the camera at a render texture, Start launches the Capture
 * routine, and Capture copies the pixels out and disables the camera. The camera reference is kept
 * after that, because projecting through it is still needed.
 */
#include "game/ui/BRMiniMapCamera.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Singleton.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace game {

ARENA_REGISTER_COMPONENT(BRMiniMapCamera);

BRMiniMapCamera* BRMiniMapCamera::Singleton() {
  return engine::Instance<BRMiniMapCamera>();
}

void BRMiniMapCamera::VisitFields(engine::FieldVisitor& v) {
  engine::Component::VisitFields(v);
  ARENA_FIELD(v, targetCamera);
}

void BRMiniMapCamera::Awake() {
  if (!engine::ClaimSingleInstance(this)) return;
  claimed_ = true;
  if (!targetCamera) targetCamera = GetComponent<engine::Camera>();
  engine::Camera* cam = targetCamera.Get();
  if (!cam) {
    engine::Log::Error("[BRMiniMapCamera] \"{}\" has no camera: the minimap stays empty",
                       gameObject().name());
    return;
  }
  renderTexture_ = std::make_shared<engine::RenderTexture>(TEXTURE_SIZE, TEXTURE_SIZE, DEPTH_BITS);
  cam->targetTexture = renderTexture_;
}

void BRMiniMapCamera::Start() {
  // A duplicate that lost the claim, or an instance without a camera, never got a render texture,
  // which Capture dereferences.
  if (claimed_ && renderTexture_) StartRoutine(Capture());
}

engine::Routine BRMiniMapCamera::Capture() {
  // The end of the frame comes after the cameras have drawn it.
  co_await engine::EndOfFrame();
  mapTexture_ = world().Service<engine::Renderer>().ReadPixels(*renderTexture_);
  if (engine::Camera* cam = targetCamera.Get()) cam->SetEnabled(false);
}

void BRMiniMapCamera::OnDestroy() {
  // A duplicate must not release the slot, which belongs to another instance.
  if (claimed_) world().ReleaseInstance(typeid(BRMiniMapCamera), this);
}

}  // namespace game
