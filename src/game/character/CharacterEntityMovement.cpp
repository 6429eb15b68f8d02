// CharacterEntity's movement, input, dash and animation: the owner turns input into moves, turns and
// jumps in the physics step; every member measures the velocity and drives the model's parameters.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "game/character/CharacterEntity.h"
#include "game/character/CharacterModel.h"
#include "game/character/GameplaySettings.h"
#include "game/character/IGameplayRules.h"
#include "game/data/WeaponData.h"
#include "game/economy/TimeSystem.h"
#include "game/input/FollowCamera.h"
#include "game/input/InputManager.h"
#include "game/network/NetworkViewExt.h"

namespace game {

namespace {

bool IsZero(engine::Vec2 v) {
  return v.x == 0 && v.y == 0;
}

// A zero vector comes back as zero instead of being divided by its length, so callers can pass an
// idle stick or a pointer exactly on the character without getting NaN.
engine::Vec2 Normalized(engine::Vec2 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  return length > 0 ? v / length : engine::Vec2{0, 0};
}

}  // namespace

// The stat counts tenths of a world unit per second: a total of 45 gives 4.5, which Move turns
// into 0.09 units in a 0.02 second step.
float CharacterEntity::GetMoveSpeed() const {
  return static_cast<float>(TotalMoveSpeed()) * 0.1f;
}

// Takeoff speed that reaches jumpHeight, v = sqrt(2 x height x |gravity|): height 2 under gravity
// -9.81 gives about 6.26. With zero or upward gravity the product is clamped to 0, since the
// square root of a negative would put NaN into the body's velocity.
float CharacterEntity::CalculateJumpVerticalSpeed() const {
  const float gravity = world().Service<engine::PhysicsWorld>().gravity().y;
  return std::sqrt(std::max(0.f, -2.f * jumpHeight * gravity));
}

void CharacterEntity::FixedUpdate() {
  const engine::Vec3 position = transform().position();
  // The first step has nothing to compare with, so it measures zero velocity instead of a jump
  // from the world origin.
  if (!previousPosition_) previousPosition_ = position;
  const float step = static_cast<float>(world().time().fixedDeltaTime());
  currentVelocity_ = (position - *previousPosition_) / step;
  previousPosition_ = position;
  // Runs after the measurement, so a move made in this step shows up in currentVelocity_ at the
  // next one. The velocity is still measured once the match has ended; only movement stops.
  if (!MatchEnded()) UpdateMovements();
}

void CharacterEntity::EnableBotControl(const BotSettings& settings) {
  // The loop works on settings its caller must keep alive, and the argument may be a temporary, so
  // the character owns a copy.
  botControlSettings_ = std::make_unique<BotSettings>(settings);
  AttachBotBrain(*botControlSettings_);
}

void CharacterEntity::DisableBotControl() {
  // The loop goes before the settings it refers to.
  botBrain_.reset();
  botControlSettings_.reset();
  // Whatever the loop was doing stops with it.
  inputMove_ = {0, 0};
  inputDirection_ = {0, 0};
  inputAttack_ = false;
  if (IsMine()) SetAttackingActionId(-1);
}

void CharacterEntity::AttachBotBrain(const BotSettings& settings) {
  botBrain_ = std::make_unique<BotBrain>(*this, settings);
}

// A bot brain replaces the input path entirely, and members that don't control the character call
// Release every step. Otherwise only a living owner gets past the guard, and the values
// UpdateInput stored in the last frame are applied here.
void CharacterEntity::UpdateMovements() {
  if (botBrain_) {
    if (IsMine())
      botBrain_->Step();
    else
      botBrain_->Release();
    return;
  }
  if (!IsMine() || hp() <= 0) return;
  const engine::Vec2 d = isDashing_ ? dashInputMove_ : inputMove_;
  Move({d.x, 0, d.y});
  // Without an aim the character faces where it walks. UpdateInput has already decided
  // inputAttack_ for this frame, so borrowing the move direction here doesn't fire the weapon on
  // mobile, where a non-zero aim means attack.
  if (IsZero(inputDirection_) && !IsZero(inputMove_)) inputDirection_ = inputMove_;
  Rotate(isDashing_ ? dashInputMove_ : inputDirection_);
  IGameplayRules* rules = gameplayRules();
  if (inputAttack_ && (!rules || rules->CanAttack(*this)))
    Attack();
  else
    StopAttack();
  // UpdateInput keeps a jump press until a physics step uses it up here, because frames and
  // physics steps don't line up. Clearing isGround_ prevents a second jump until a contact pushes
  // up again.
  if (isGround_ && inputJump_) {
    if (engine::Rigidbody* body = rigidbody()) {
      engine::Vec3 v = body->velocity();
      v.y = CalculateJumpVerticalSpeed();
      body->SetVelocity(v);
    }
    isGround_ = false;
    inputJump_ = false;
  }
}

void CharacterEntity::Move(engine::Vec3 direction) {
  if (direction.x == 0 && direction.y == 0 && direction.z == 0) return;
  // Only longer input is shortened: (1, 0, 1) becomes about (0.71, 0, 0.71), so diagonals are no
  // faster, while a half-pushed stick still walks at half speed.
  if (glm::dot(direction, direction) > 1) direction = glm::normalize(direction);
  direction.y = 0;
  if (engine::Rigidbody* body = rigidbody()) {
    // Only horizontal speed counts, so a character falling or jumping at (0, 6, 0) can still be
    // steered.
    const engine::Vec3 v = body->velocity();
    // A blast or another push moves the character by itself until it slows down.
    if (v.x * v.x + v.z * v.z >= 1) return;
  }
  const float step = static_cast<float>(world().time().fixedDeltaTime());
  transform().SetPosition(transform().position() + direction * GetMoveSpeed() * step);
}

void CharacterEntity::Rotate(engine::Vec2 direction) {
  if (IsZero(direction)) return;
  // The arguments are x first, so the angle is measured from the forward axis: (0, 1) gives 0 and
  // (1, 0) gives 90 degrees, or 135 under a camera yaw of 45. Truncation then drops the fraction
  // towards zero.
  float yaw = glm::degrees(std::atan2(direction.x, direction.y));
  if (engine::Camera* camera = targetCamera.Get()) yaw += camera->transform().eulerAngles().y;
  transform().SetRotation(engine::Euler(0, std::trunc(yaw), 0));
}

void CharacterEntity::OnCollisionEnter(const engine::Collision& collision) {
  GroundContact(collision);
}

void CharacterEntity::OnCollisionStay(const engine::Collision& collision) {
  GroundContact(collision);
}

void CharacterEntity::GroundContact(const engine::Collision& collision) {
  // Side and ceiling contacts leave the flag as it was; this method never clears it.
  if (collision.impulse.y > 0) isGround_ = true;
}

void CharacterEntity::StartDash(engine::Vec2 direction) {
  isDashing_ = true;
  dashInputMove_ = direction;
  dashingTime_ = Now();
  CmdDash();
}

void CharacterEntity::CmdDash() {
  OthersRPC(networkView(), &CharacterEntity::RpcDash);
}

void CharacterEntity::RpcDash() {
  // The direction isn't sent: the owner alone moves the character, and the other members need just
  // the flag for the animation and a start time on their own clock.
  if (!SentByController()) return;
  isDashing_ = true;
  dashingTime_ = Now();
}

void CharacterEntity::BindCamera() {
  FollowCamera* follow = world().FindObjectOfType<FollowCamera>();
  if (!follow) return;
  engine::Log::Info("Set camera to me!");
  follow->target = &gameObject();
  targetCamera = follow->CacheCamera();
  targetFollowCamera = follow;
  // Must be read before UpdateCameraZoom starts changing zoomDistance; binding again in the middle
  // of an ease would take the eased distance as the default.
  defaultZoom_ = follow->zoomDistance;
}

void CharacterEntity::UpdateCameraZoom() {
  FollowCamera* follow = targetFollowCamera.Get();
  if (!follow) return;
  const float move = std::sqrt(inputMove_.x * inputMove_.x + inputMove_.y * inputMove_.y);
  const float wanted = move > ZOOM_MOVE_THRESHOLD ? defaultZoom_ : defaultZoom_ * follow->ZoomMultiplier;
  // Covers a share of the remaining distance each frame. Going from 10 to 8 in a 0.05 second frame
  // gives t = 0.2 and a distance of 9.6. The upper clamp keeps frames longer than 0.25 seconds
  // from overshooting.
  const float t = std::clamp(static_cast<float>(world().time().deltaTime()) * ZOOM_EASE_RATE, 0.f, 1.f);
  follow->zoomDistance += (wanted - follow->zoomDistance) * t;
}

void CharacterEntity::UpdateInput() {
  bool textFocused = false;
  for (engine::InputField* field : world().FindObjectsOfType<engine::InputField>())
    if (field->isFocused()) textFocused = true;
  isMobileInput_ = world().Service<engine::Platform>().mobile;
  InputManager::SetUseMobileInputOnNonMobile(isMobileInput_);
  const bool canAttack = isMobileInput_ || !world().Service<engine::EventSystem>().IsPointerOverGameObject();

  // Cleared before the early returns, so focusing a text field stops walking and firing instead of
  // leaving the last input active.
  inputMove_ = {0, 0};
  inputDirection_ = {0, 0};
  inputAttack_ = false;
  if (textFocused) return;

  inputMove_ = {InputManager::GetAxis("Horizontal", false), InputManager::GetAxis("Vertical", false)};
  if (!inputJump_) inputJump_ = InputManager::GetButtonDown("Jump") && isGround_ && !isDashing_;
  // During a dash the move axes are still read, but aiming, attacking, reloading and another dash
  // are skipped; UpdateMovements uses the locked dashInputMove_ instead.
  if (isDashing_) return;

  WeaponData* weapon = GetWeaponData();
  const bool melee = weapon && weapon->equipPosition == 2;
  TimeSystem* bonuses = TimeSystem::Instance();
  const bool laserBonus = bonuses && bonuses->LaserBonus;
  const bool scopeBonus = bonuses && bonuses->ScopeBonus;
  if (isMobileInput_) {
    inputDirection_ = {InputManager::GetAxis("Mouse X", false), InputManager::GetAxis("Mouse Y", false)};
    if (canAttack) {
      // On mobile the aim axes are also the trigger: any non-zero aim attacks.
      inputAttack_ = !IsZero(inputDirection_);
      if (isReloading_) {
        HideAimAids();
      } else {
        TimedActive(LaserRendererObject, laserAid_, !melee && laserBonus && inputAttack_);
        TimedActive(ScopeObject, scopeAid_, !melee && scopeBonus && inputAttack_);
      }
    }
  } else {
    if (engine::Camera* camera = targetCamera.Get()) {
      const engine::Vec3 self = camera->WorldToScreenPoint(transform().position());
      const engine::Vec3 pointer = InputManager::MousePosition();
      // Aims from the character's place on screen to the pointer: (400, 300) to (400, 500) gives
      // (0, 1), and Rotate then adds the camera's yaw.
      inputDirection_ = Normalized({pointer.x - self.x, pointer.y - self.y});
    }
    if (canAttack) {
      if (melee) {
        HideAimAids();
        // Melee reacts to the press alone, while other weapons keep attacking as long as the
        // button is held.
        inputAttack_ = InputManager::GetButtonDown("Fire1");
      } else {
        inputAttack_ = InputManager::GetButton("Fire1");
        if (isReloading_) {
          HideAimAids();
        } else {
          TimedActive(LaserRendererObject, laserAid_, laserBonus && inputAttack_);
          TimedActive(ScopeObject, scopeAid_, scopeBonus && inputAttack_);
        }
      }
    }
  }
  if (inputAttack_ && melee)
    if (CharacterModel* model = characterModel())
      if (engine::Animator* animator = model->TempAnimator()) animator->Play("Atk-Sword", 1);

  if (InputManager::GetButtonDown("Reload")) Reload();
  const EquippedWeapon slot = CurrentEquippedWeapon();
  if (settings().autoReload && slot.currentAmmo == 0 && slot.CanReload()) {
    HideAimAids();
    // One request per empty magazine: away from the master client the reload starts only when its
    // answer comes back, and asking again every frame meanwhile floods the master with requests.
    const bool asked =
        autoReloadSlot_ == selectWeaponIndex_ && Now() - autoReloadAskedAt_ < AUTO_RELOAD_RETRY_DURATION;
    // The slot and time are noted only when a request was really sent, so a refused one is tried
    // again next frame.
    if (!asked && Reload()) {
      autoReloadSlot_ = selectWeaponIndex_;
      autoReloadAskedAt_ = Now();
    }
  } else {
    // Forgets the request once the slot no longer needs a reload, so the next empty magazine asks
    // at once instead of waiting out the retry time.
    autoReloadSlot_ = -1;
  }

  if (InputManager::GetButtonDown("Dash")) {
    isDashing_ = isGround_;
    if (isDashing_) {
      if (isMobileInput_) {
        dashInputMove_ = Normalized(inputMove_);
      } else {
        const engine::Vec3 forward = transform().forward();
        // With a mouse the dash follows the facing, not the movement keys.
        dashInputMove_ = Normalized({forward.x, forward.z});
      }
      // The attack was decided earlier in this frame, and the next physics step would otherwise
      // still carry it out during the dash.
      inputAttack_ = false;
      dashingTime_ = Now();
      CmdDash();
    }
  }
}

void CharacterEntity::TimedActive(const engine::Ref<engine::GameObject>& object, AimAid& aid, bool show,
                                  float delay) {
  // Callers run this every frame, so both directions must tolerate repeats. The control check is
  // why a death on the master client has to use DropAimAid directly.
  if (!IsMine() || !object) return;
  if (!show) {
    DropAimAid(object, aid);
    return;
  }
  // Shown or on its way already: asking again every frame must not stack up pending shows.
  if (aid.wanted) return;
  aid.wanted = true;
  aid.pending = StartRoutine(ShowAimAidAfter(object, aid, delay));
}

engine::Routine CharacterEntity::ShowAimAidAfter(engine::Ref<engine::GameObject> object, AimAid& aid,
                                                 float delay) {
  co_await engine::Seconds(delay);
  aid.pending = {};
  // Checked again after the wait, because the object may have been destroyed meanwhile.
  if (aid.wanted && object) object->SetActive(true);
}

void CharacterEntity::DropAimAid(const engine::Ref<engine::GameObject>& object, AimAid& aid) {
  // A show still waiting would bring the aid back after it was hidden.
  aid.wanted = false;
  if (IsRoutineRunning(aid.pending)) StopRoutine(aid.pending);
  aid.pending = {};
  if (object) object->SetActive(false);
}

void CharacterEntity::HideAimAids() {
  TimedActive(LaserRendererObject, laserAid_, false);
  TimedActive(ScopeObject, scopeAid_, false);
}

void CharacterEntity::UpdateAnimation() {
  CharacterModel* model = characterModel();
  engine::Animator* animator = model ? model->TempAnimator() : nullptr;
  if (!animator) return;
  if (hp() <= 0) {
    // Dead characters get fixed values, so a body still being pushed doesn't play walking or
    // jumping.
    animator->SetBool("IsDead", true);
    animator->SetFloat("JumpSpeed", 0);
    animator->SetFloat("MoveSpeed", 0);
    animator->SetBool("IsGround", true);
    animator->SetBool("IsDash", false);
    if (IsMine() && !IsBot()) HideAimAids();
  } else {
    animator->SetBool("IsDead", false);
    animator->SetFloat("JumpSpeed", currentVelocity_.y);
    animator->SetFloat("MoveSpeed", std::sqrt(currentVelocity_.x * currentVelocity_.x +
                                              currentVelocity_.z * currentVelocity_.z));
    // Judged from measured vertical speed, which every member has, rather than from the contact
    // flag: falling at 3 units per second counts as airborne.
    animator->SetBool("IsGround", std::abs(currentVelocity_.y) < 0.5f);
    animator->SetBool("IsDash", isDashing_);
  }
  if (WeaponData* weapon = GetWeaponData()) animator->SetInteger("WeaponAnimId", weapon->weaponAnimId);
  // Reads back parameters set above, so it has to come last. Movement isn't considered: a
  // character walking on the ground without an action also counts as idle.
  animator->SetBool("IsIdle", !animator->GetBool("IsDead") && !animator->GetBool("DoAction") &&
                                  animator->GetBool("IsGround"));
}

}  // namespace game
