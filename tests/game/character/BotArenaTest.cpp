// Eight bots fight for a minute of game time in a walled arena with a navigation mesh: they kill and
// die, every one of them moves, their paths turn round the walls, and none stays pressed against a
// wall for more than a few seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/character/BotArenaFixture.h"

namespace chartest {
namespace {

struct Wall {
  engine::Vec3 centre;
  engine::Vec3 size;
};

// A 32 x 32 field closed by four walls, with a cross of inner walls and two blocks.
const std::vector<Wall>& ArenaWalls() {
  static const std::vector<Wall> walls = {
      {{0, 1, 16.5f}, {34, 2, 1}},  {{0, 1, -16.5f}, {34, 2, 1}}, {{16.5f, 1, 0}, {1, 2, 34}},
      {{-16.5f, 1, 0}, {1, 2, 34}}, {{0, 1, 6}, {1, 2, 12}},      {{-8, 1, 0}, {10, 2, 1}},
      {{8, 1, -8}, {4, 2, 4}},      {{-8, 1, -9}, {3, 2, 3}},
  };
  return walls;
}

// How far a point on the ground lies outside a wall's footprint (0 inside).
float DistanceToWall(const Wall& wall, engine::Vec3 p) {
  const float dx = std::max(0.f, std::abs(p.x - wall.centre.x) - wall.size.x / 2);
  const float dz = std::max(0.f, std::abs(p.z - wall.centre.z) - wall.size.z / 2);
  return std::hypot(dx, dz);
}

float DistanceToWalls(engine::Vec3 p) {
  float nearest = 1e9f;
  for (const Wall& wall : ArenaWalls()) nearest = std::min(nearest, DistanceToWall(wall, p));
  return nearest;
}

// True when the segment crosses a wall's footprint (sampled every 5 cm).
bool CrossesWall(engine::Vec3 a, engine::Vec3 b) {
  const float length = glm::length(engine::Vec3(b.x - a.x, 0, b.z - a.z));
  const int samples = std::max(1, static_cast<int>(length / 0.05f));
  for (int i = 0; i <= samples; ++i) {
    const engine::Vec3 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(samples));
    for (const Wall& wall : ArenaWalls())
      if (DistanceToWall(wall, p) <= 0) return true;
  }
  return false;
}

struct BotArena : BotMatch {
  static constexpr int BOTS = 8;
  static constexpr double SECONDS = 60;
  // Touching a wall: the capsule's radius and a little more.
  static constexpr float AGAINST_WALL = 0.6f;
  // Stuck: still within this distance of where it stood when it came to the wall.
  static constexpr float STUCK_RADIUS = 0.5f;

  std::vector<SlotBot*> bots;

  void SetUp() override {
    BotMatch::SetUp();
    if (HasFatalFailure()) return;
    Box("Field", {0, -0.5f, 0}, {34, 1, 34}, 0);
    for (size_t i = 0; i < ArenaWalls().size(); ++i)
      Box(("Wall" + std::to_string(i)).c_str(), ArenaWalls()[i].centre, ArenaWalls()[i].size);
    const std::vector<engine::Vec3> spawns = {{-12, 0, -12}, {12, 0, -12}, {-12, 0, 12}, {12, 0, 12},
                                              {-4, 0, -4},   {4, 0, 4},    {-12, 0, 4},  {12, 0, 3}};
    for (int i = 0; i < BOTS; ++i) {
      SlotBot* bot = MakeBot(spawns[static_cast<size_t>(i)], true);
      ASSERT_NE(bot, nullptr);
      // Authored tuning of a lively bot: it notices enemies across a room and wanders widely.
      bot->detectEnemyDistanceMin = 7;
      bot->detectEnemyDistanceMax = 8;
      bot->randomMoveDistanceMin = 4;
      bot->randomMoveDistanceMax = 10;
      bot->spawnPoints = spawns;
      bots.push_back(bot);
    }
  }
};

TEST_F(BotArena, EightBotsFightForAMinuteAroundTheWalls) {
  struct Track {
    engine::Vec3 last;
    float walked = 0;
    bool againstWall = false;
    engine::Vec3 wallSpot;
    double wallSince = 0;
    double longestAgainstWall = 0;
    int deaths = 0;
    bool wasDead = false;
  };
  std::vector<Track> tracks(bots.size());
  for (size_t i = 0; i < bots.size(); ++i) tracks[i].last = bots[i]->transform().position();
  size_t turningPaths = 0;
  size_t pathsThroughWalls = 0;

  const int steps = static_cast<int>(SECONDS / FRAME);
  for (int s = 0; s < steps; ++s) {
    Step();
    const double now = world.time().unscaledTime();
    for (size_t i = 0; i < bots.size(); ++i) {
      SlotBot* bot = bots[i];
      Track& t = tracks[i];
      const bool dead = bot->hp() <= 0;
      if (dead && !t.wasDead) ++t.deaths;
      t.wasDead = dead;
      const engine::Vec3 p = bot->transform().position();
      const float stepLength = glm::length(p - t.last);
      t.last = p;
      if (dead) {
        t.againstWall = false;
        continue;
      }
      // A respawn puts the bot somewhere else at once: only its own steps count as walking.
      if (stepLength < 0.5f) t.walked += stepLength;
      const bool touching = DistanceToWalls(p) < AGAINST_WALL;
      if (touching && (!t.againstWall || glm::length(p - t.wallSpot) > STUCK_RADIUS)) {
        t.againstWall = true;
        t.wallSpot = p;
        t.wallSince = now;
      } else if (!touching) {
        t.againstWall = false;
      }
      if (t.againstWall) t.longestAgainstWall = std::max(t.longestAgainstWall, now - t.wallSince);
      // A path just planned: does it go round a wall, and never through one?
      if (bot->botBrain()->lastUpdateMovementTime() == now && !bot->botBrain()->lastPath().empty()) {
        const auto& path = bot->botBrain()->lastPath();
        if (path.size() >= 3 && CrossesWall(path.front(), path.back())) ++turningPaths;
        for (size_t k = 1; k < path.size(); ++k)
          if (CrossesWall(path[k - 1], path[k])) ++pathsThroughWalls;
      }
    }
  }

  int deaths = 0;
  for (size_t i = 0; i < bots.size(); ++i) {
    const Track& t = tracks[i];
    deaths += t.deaths;
    EXPECT_GT(t.walked, 20.f) << "bot " << i << " hardly moved";
    EXPECT_LT(t.longestAgainstWall, 3.0) << "bot " << i << " stuck against a wall";
    EXPECT_GT(bots[i]->botBrain()->plannedPaths(), 0) << "bot " << i;
  }
  std::printf("arena: %d deaths, %zu kills, %zu paths round walls\n", deaths, manager->kills.size(),
              turningPaths);
  for (size_t i = 0; i < bots.size(); ++i)
    std::printf("  bot %zu: walked %.1f, longest at a wall %.2f s, %d paths, %d fallbacks\n", i,
                tracks[i].walked, tracks[i].longestAgainstWall, bots[i]->botBrain()->plannedPaths(),
                bots[i]->botBrain()->fallbackPaths());
  EXPECT_GE(deaths, 3) << "bots killed each other";
  EXPECT_GE(static_cast<int>(manager->kills.size()), 3);
  EXPECT_GT(turningPaths, 0u) << "some paths went round a wall";
  EXPECT_EQ(pathsThroughWalls, 0u);
}

}  // namespace
}  // namespace chartest
