/*
 * Products, items and weapons form a small class tree, with settings and components beside it.
 * Their VisitFields methods offer the fields by name, which is how values from JSON files reach
 * them. A field missing in a file keeps the default declared here, and several tests rely on those
 * defaults. ContentWorld puts files into a World as soon as it is constructed.
 */
#pragma once
// Asset and component types that the content tests author files against.
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClipRef.h"
#include "engine/content/AssetRef.h"
#include "engine/content/Content.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/DataAsset.h"
#include "engine/content/TemplateRef.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"

namespace contenttest {

// The gap before Rare makes an entry's value differ from its position in the list, so mixing up
// the two would show.
ARENA_ENUM(Rarity, Common, Rare = 5, Epic)

struct Attack {
  int actionId = 0;
  float speed = 1;
  void VisitFields(engine::FieldVisitor& v) {
    ARENA_FIELD(v, actionId);
    ARENA_FIELD(v, speed);
  }
};

class CtProduct : public engine::DataAsset {
 public:
  std::string title;
  int price = 10;
  // Pure virtual, which makes CtProduct abstract: it serves as a lookup type, but a file that
  // names it as its type is refused.
  virtual bool Sellable() const = 0;
  void VisitFields(engine::FieldVisitor& v) override {
    ARENA_FIELD(v, title);
    ARENA_FIELD(v, price);
  }
};

class CtItem : public CtProduct {
 public:
  bool isLock = false;
  Rarity rarity = Rarity::Common;
  bool Sellable() const override { return !isLock; }
  void VisitFields(engine::FieldVisitor& v) override {
    // An override replaces the base method, so the base fields must be visited explicitly.
    CtProduct::VisitFields(v);
    ARENA_FIELD(v, isLock);
    ARENA_FIELD(v, rarity);
  }
};

// CtWeapon and CtMover refer to each other. The declaration is enough for the TemplateRef member
// below, and CtMover can then follow with its AssetRef to CtWeapon.
class CtMover;

class CtWeapon : public CtItem {
 public:
  int damage = 1;
  float reload = 0.5f;
  engine::Color tint = engine::Color::White();
  engine::Vec3 offset{0, 0, 0};
  std::vector<Attack> attacks;
  std::map<std::string, int> ammo;
  engine::AssetRef<CtItem> upgrade;
  engine::TemplateRef<CtMover> projectile;
  // Without a type argument the reference takes a template whatever its root carries, and
  // Instantiate returns the GameObject instead of a component.
  engine::TemplateRef<> effect;
  void VisitFields(engine::FieldVisitor& v) override;
};

class CtPackage : public CtProduct {
 public:
  std::vector<engine::AssetRef<CtProduct>> items;
  bool Sellable() const override { return true; }
  void VisitFields(engine::FieldVisitor& v) override {
    CtProduct::VisitFields(v);
    ARENA_FIELD(v, items);
  }
};

// Names what the content must provide: a scene and a sound; and a narrow integer.
class CtLevel : public engine::DataAsset {
 public:
  std::string scene;
  engine::AudioClipRef music;
  uint8_t maxPlayers = 8;
  void VisitFields(engine::FieldVisitor& v) override {
    ARENA_FIELD_NAMING(v, scene, Scene);
    ARENA_FIELD(v, music);
    ARENA_FIELD(v, maxPlayers);
  }
};

// A scene settings block.
class CtSceneSettings : public engine::DataAsset {
 public:
  float gravity = -9.81f;
  std::string music;
  void VisitFields(engine::FieldVisitor& v) override {
    ARENA_FIELD(v, gravity);
    ARENA_FIELD(v, music);
  }
};

// Remembers what its fields held when Awake ran.
class CtMover : public engine::Component {
 public:
  float speed = 1;
  int hits = 0;
  std::vector<int> path;
  engine::Ref<engine::GameObject> target;
  engine::Ref<CtMover> buddy;
  std::vector<engine::Ref<CtMover>> squad;
  engine::AssetRef<CtWeapon> weapon;
  engine::TemplateRef<> spawn;
  // Starts at a value that differs from the default speed, so a missing Awake can't pass for one
  // that saw speed 1.
  float speedAtAwake = -1;
  bool targetAtAwake = false;
  int awakeCount = 0;
  // Takes a snapshot, since the fields alone can't show whether they were filled before or after
  // Awake. The counter exposes a second call, and a 0 shows that the component never woke.
  void Awake() override {
    ++awakeCount;
    speedAtAwake = speed;
    targetAtAwake = static_cast<bool>(target);
  }
  void VisitFields(engine::FieldVisitor& v) override {
    // The three Awake results are not visited, so a file can't set them.
    ARENA_FIELD(v, speed);
    ARENA_FIELD(v, hits);
    ARENA_FIELD(v, path);
    ARENA_FIELD(v, target);
    ARENA_FIELD(v, buddy);
    ARENA_FIELD(v, squad);
    ARENA_FIELD(v, weapon);
    ARENA_FIELD(v, spawn);
  }
};

// Adds nothing to its base; it provides a derived type for references that ask for a CtMover.
class CtFastMover : public CtMover {};

class CtLabel : public engine::Component {
 public:
  std::string text;
  void VisitFields(engine::FieldVisitor& v) override { ARENA_FIELD(v, text); }
};

using Files = std::map<std::string, std::string>;

// A library of `files`, with an empty project unless one is given.
std::shared_ptr<const engine::ContentLibrary> Library(Files files);

// A World with `files` attached as its content; errors of the attach go to `errors`.
struct ContentWorld {
  engine::World world;
  // Must follow world: members are constructed in this order and destroyed in reverse, so the
  // scope ends while its World still exists.
  engine::WorldScope scope{world};
  std::vector<engine::ContentError> errors;
  bool attached = false;
  explicit ContentWorld(Files files);
  // Lets a test write path and text pairs directly in braces.
  ContentWorld(std::initializer_list<Files::value_type> files) : ContentWorld(Files(files)) {}
  engine::Content& content() { return world.Service<engine::Content>(); }
};

// "file|path|message" of every error, for compact expectations.
std::vector<std::string> Describe(const std::vector<engine::ContentError>& errors);

}  // namespace contenttest
