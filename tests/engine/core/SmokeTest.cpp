/*
 * Checks that a World without objects can step and counts the frame.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"

TEST(WorldSmoke, StepsAnEmptyWorld) {
  engine::World w;
  w.Step(1.0 / 60);
  EXPECT_EQ(w.time().frameCount(), 1);
}
