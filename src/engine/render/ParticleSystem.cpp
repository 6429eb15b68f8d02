/*
 * Simulates particle bursts on the world's clock and random generator. Play() emits a burst and
 * schedules the next; Update() moves the particles, drops expired ones, repeats the burst when
 * looping and may finally destroy the object. Drawing code can read the particles and ask SizeOf
 * and ColorOf for their current look.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"

namespace engine {

ARENA_REGISTER_COMPONENT(ParticleSystem);

namespace {
constexpr float GRAVITY = -9.81f;
}

void ParticleSystem::VisitFields(FieldVisitor& v) {
  BaseRenderer::VisitFields(v);
  ARENA_FIELD(v, playOnAwake);
  ARENA_FIELD(v, loop);
  ARENA_FIELD(v, duration);
  ARENA_FIELD(v, burstCount);
  ARENA_FIELD(v, maxParticles);
  ARENA_FIELD(v, startLifetime);
  ARENA_FIELD(v, lifetimeVariation);
  ARENA_FIELD(v, startSpeed);
  ARENA_FIELD(v, speedVariation);
  ARENA_FIELD(v, startSize);
  ARENA_FIELD(v, endSize);
  ARENA_FIELD(v, startColor);
  ARENA_FIELD(v, endColor);
  ARENA_FIELD(v, coneAngle);
  ARENA_FIELD(v, gravityModifier);
  ARENA_FIELD(v, destroyWhenDone);
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
  world().Service<Renderer>().Add(this);
}
void ParticleSystem::OnDisable() {
  world().Service<Renderer>().Remove(this);
}

void ParticleSystem::Play() {
  playing_ = true;
  Emit(burstCount);
  nextBurst_ = world().time().time() + std::max(0.01f, duration);
  // A one-shot burst stops playing at once; isAlive() then stays true while particles remain.
  if (!loop) playing_ = false;
}

void ParticleSystem::Emit(int count) {
  Random& rnd = world().random();
  const Vec3 origin = transform().position();
  const Quat rot = transform().rotation();
  const float cone = Clamp(coneAngle, 0.f, 180.f) * DEG2RAD;
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    // A direction uniformly spread over the spherical cap of the cone around forward.
    const float cosMax = std::cos(cone);
    // Equal steps in z cover equal areas of a sphere, so a uniform z spreads directions evenly. A
    // cone of 180 gives z from -1 to 1, the whole sphere; a cone of 0 gives z = 1, straight
    // forward.
    const float z = rnd.Range(cosMax, 1.f);
    const float phi = rnd.Range(0.f, 2 * PI);
    const float r = std::sqrt(std::max(0.f, 1 - z * z));
    const Vec3 dir = rot * Vec3(r * std::cos(phi), r * std::sin(phi), z);
    Particle p;
    p.position = origin;
    const float speed = startSpeed * (1 + rnd.Range(-speedVariation, speedVariation));
    p.velocity = dir * std::max(0.f, speed);
    // The floor keeps the lifetime positive even if the variation exceeds 1.
    p.lifetime = std::max(0.01f, startLifetime * (1 + rnd.Range(-lifetimeVariation, lifetimeVariation)));
    particles_.push_back(p);
  }
  everEmitted_ = everEmitted_ || count > 0;
}

void ParticleSystem::Update() {
  const float dt = static_cast<float>(world().time().deltaTime());
  const Vec3 g(0, GRAVITY * gravityModifier, 0);
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
  }
  // Expired particles go before the next burst, so they don't take up room under maxParticles.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (playing_ && loop && world().time().time() >= nextBurst_) {
    Emit(burstCount);
    // Counted from now, not from the missed time, so a long frame causes one burst and no catching
    // up.
    nextBurst_ = world().time().time() + std::max(0.01f, duration);
  }
  // everEmitted_ keeps a system that is still waiting for its first burst from being destroyed.
  if (destroyWhenDone && everEmitted_ && !isAlive()) world().Destroy(&gameObject());
}

float ParticleSystem::SizeOf(const Particle& p) const {
  // With sizes 0.2 to 0, a particle aged 0.5 of a lifetime of 2 is 0.15 wide.
  return Lerp(startSize, endSize, p.lifetime > 0 ? p.age / p.lifetime : 1.f);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  const float t = p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1.f;
  return {Lerp(startColor.r, endColor.r, t), Lerp(startColor.g, endColor.g, t),
          Lerp(startColor.b, endColor.b, t), Lerp(startColor.a, endColor.a, t)};
}

}  // namespace engine
