#pragma once
// Simple particle bursts (hits, pick-ups, explosions): Play() throws `burstCount` particles from the
// object's position into a cone around its forward; each flies, falls with gravity, shrinks and fades
// over its lifetime. Particles move in world space, simulated every Update on the scaled clock, also
// headless (only drawing is skipped), so counts and lifetimes are the same everywhere.
#include <vector>

#include "engine/core/Fields.h"
#include "engine/render/BaseRenderer.h"

namespace engine {

class ParticleSystem : public BaseRenderer {
 public:
  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
  };

  bool playOnAwake = false;
  bool loop = false;   // burst again every `duration` seconds until Stop()
  float duration = 1;  // seconds between bursts when looping
  int burstCount = 20;
  int maxParticles = 500;
  float startLifetime = 1;
  float lifetimeVariation = 0.2f;  // fraction of the lifetime drawn at random
  float startSpeed = 4;
  float speedVariation = 0.5f;
  float startSize = 0.2f;
  float endSize = 0;
  Color startColor = Color::White();
  Color endColor{1, 1, 1, 0};
  float coneAngle = 180;  // degrees from forward; 180 throws in every direction
  float gravityModifier = 1;
  bool destroyWhenDone = false;  // destroys the object once the last particle has died

  void VisitFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void Play();
  // Adds `count` particles now (up to maxParticles).
  void Emit(int count);
  // Stops further bursts; living particles finish their flight.
  void Stop() { playing_ = false; }
  void Clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Size and colour of a particle at its age.
  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;

 private:
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool everEmitted_ = false;
  double nextBurst_ = 0;
};

}  // namespace engine
