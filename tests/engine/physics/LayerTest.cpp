/*
 * Exercises the table of ignored layer pairs through its effects: bodies that fall through a
 * floor, trigger callbacks that end and start again, and the masks read back. Scenes come from the
 * fixture's builders, and contacts are read from the log that Log attaches to an object. A pair
 * may be ignored before the scene is built or in the middle of a contact.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace physics_test {

constexpr int CHARACTERS = 8;
constexpr int GROUND = 9;
constexpr int DAMAGE = 4;

TEST_F(PhysicsTest, IgnoredLayerPairsNeitherCollideNorTrigger) {
  physics().IgnoreLayerCollision(CHARACTERS, GROUND);
  physics().IgnoreLayerCollision(DAMAGE, DAMAGE);
  Floor(GROUND);
  auto* character = Sphere("Character", Vec3(0, 1, 0), 0.5f, true, CHARACTERS);
  auto* grounded = Sphere("Grounded", Vec3(5, 1, 0), 0.5f, true, 0);
  auto* shot = Sphere("Shot", Vec3(-5, 0.5f, 0), 0.3f, true, DAMAGE, true, false);
  auto* pickup = StaticBox("Pickup", Vec3(-5, 0.5f, 0), Vec3(1, 1, 1), DAMAGE, true);
  auto* zone = StaticBox("Zone", Vec3(-5, 0.5f, 0), Vec3(1, 1, 1), 0, true);
  // Attached before stepping, since a log hears nothing that happened earlier; the Log calls below
  // return these same components.
  for (auto* o : {character, pickup, zone}) Log(o);
  Steps(60);

  // Sixty steps are 1.2 s, a free fall of about 7 units from y = 1.
  EXPECT_LT(character->transform().position().y, -5);  // fell through the ignored floor
  EXPECT_NEAR(grounded->transform().position().y, 0.5, 0.05);
  EXPECT_EQ(Log(character)->events.size(), 0u);
  EXPECT_EQ(Log(pickup)->events.size(), 0u);            // same-layer trigger pair ignored
  EXPECT_GE(Log(zone)->Count("TriggerStay Shot"), 1u);  // other layers still see the shot
  // Asked in the reverse order of the call that set it, as a pair has no order.
  EXPECT_TRUE(physics().GetIgnoreLayerCollision(GROUND, CHARACTERS));
  EXPECT_FALSE(physics().GetIgnoreLayerCollision(GROUND, 0));
  EXPECT_EQ(physics().CollisionMask(CHARACTERS) & (1 << GROUND), 0);
  EXPECT_NE(physics().CollisionMask(CHARACTERS) & (1 << 0), 0);
  (void)shot;
}

TEST_F(PhysicsTest, IgnoringAPairThatTouchesEndsItAndFreeingItStartsItAgain) {
  auto* volume = StaticBox("Volume", Vec3(0, 0, 0), Vec3(2, 2, 2), GROUND, true);
  Sphere("Ball", Vec3(0, 0, 0), 0.5f, true, CHARACTERS, false, false);
  ContactLog* log = Log(volume);
  Steps(3);
  physics().IgnoreLayerCollision(CHARACTERS, GROUND, true);
  Steps(3);
  // Folded, so the number of steps the stay lasted does not matter.
  EXPECT_EQ(log->Folded(),
            (std::vector<std::string>{"TriggerEnter Ball", "TriggerStay Ball", "TriggerExit Ball"}));
  physics().IgnoreLayerCollision(CHARACTERS, GROUND, false);
  Steps(2);
  EXPECT_EQ(log->Count("TriggerEnter Ball"), 2u);
}

TEST_F(PhysicsTest, ChangingAnObjectsLayerAppliesAtTheNextStep) {
  physics().IgnoreLayerCollision(DAMAGE, GROUND);
  Floor(GROUND);
  auto* ball = Sphere("Ball", Vec3(0, 0.5f, 0), 0.5f, true);
  Steps(20);
  EXPECT_NEAR(ball->transform().position().y, 0.5, 0.05);
  ball->SetLayer(DAMAGE);
  Steps(40);
  EXPECT_LT(ball->transform().position().y, -1);
}

TEST_F(PhysicsTest, BadLayersAreRefused) {
  engine::LogCapture capture;
  physics().IgnoreLayerCollision(3, 32);
  EXPECT_TRUE(capture.Contains("layers must be 0..31"));
  EXPECT_FALSE(physics().GetIgnoreLayerCollision(3, 32));
  // A layer out of range gets an empty mask.
  EXPECT_EQ(physics().CollisionMask(-1), 0);
}

}  // namespace physics_test
