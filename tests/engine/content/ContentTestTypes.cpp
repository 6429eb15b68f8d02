/*
 * Registers the test types with the engine and turns in-memory files into libraries and Worlds. A
 * ContentWorld hands its files to Library, attaches the library to its World, and keeps the result
 * and the errors for the test to look at.
 */
#include "ContentTestTypes.h"

#include "engine/core/TypeRegistry.h"

namespace contenttest {

void CtWeapon::VisitFields(engine::FieldVisitor& v) {
  // Visits the inherited fields first. Without this call a weapon file could not set title, price,
  // isLock or rarity.
  CtItem::VisitFields(v);
  ARENA_FIELD(v, damage);
  ARENA_FIELD(v, reload);
  ARENA_FIELD(v, tint);
  ARENA_FIELD(v, offset);
  ARENA_FIELD(v, attacks);
  ARENA_FIELD(v, ammo);
  ARENA_FIELD(v, upgrade);
  ARENA_FIELD(v, projectile);
  ARENA_FIELD(v, effect);
}

// The second argument is the parent type. These links let a lookup for CtProduct find a CtWeapon
// by way of CtItem.
ARENA_REGISTER_ASSET(CtProduct, engine::DataAsset);
ARENA_REGISTER_ASSET(CtItem, CtProduct);
ARENA_REGISTER_ASSET(CtWeapon, CtItem);
ARENA_REGISTER_ASSET(CtPackage, CtProduct);
ARENA_REGISTER_ASSET(CtSceneSettings, engine::DataAsset);
ARENA_REGISTER_ASSET(CtLevel, engine::DataAsset);
ARENA_REGISTER_COMPONENT(CtMover);
ARENA_REGISTER_COMPONENT(CtFastMover);
ARENA_REGISTER_COMPONENT(CtLabel);

std::shared_ptr<const engine::ContentLibrary> Library(Files files) {
  // emplace leaves an existing entry alone, so a test can pass a project file of its own.
  files.emplace("project.json", R"({"scenes": []})");
  return engine::ContentLibrary::FromFiles(files);
}

ContentWorld::ContentWorld(Files files) {
  attached = content().Attach(world, Library(std::move(files)), &errors);
}

std::vector<std::string> Describe(const std::vector<engine::ContentError>& errors) {
  std::vector<std::string> out;
  for (auto& e : errors) out.push_back(e.file + "|" + e.path + "|" + e.message);
  return out;
}

}  // namespace contenttest
