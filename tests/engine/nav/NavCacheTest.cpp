/*
 * Checks when a navigation mesh is written to its cache file, read back from it or built afresh.
 * Load sets up a world and loads a scene whose settings name the file, and tests that need a cache
 * run it twice: one world writes the file, a second one finds it. The second world passes the same
 * or another obstacle position, which decides whether the cache still matches. The content
 * directory on disk is the state the two worlds share.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "NavFixture.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace nav_test {

namespace fs = std::filesystem;

// Each test gets its own content directory with a scene whose mesh is cached in scenes/arena.navmesh.
class NavCacheTest : public ::testing::Test {
 protected:
  fs::path content;
  void SetUp() override {
    content = fs::temp_directory_path() /
              ("arena-nav-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left, since an old cache file would change the
    // results.
    fs::remove_all(content);
    fs::create_directories(content);
  }
  void TearDown() override { fs::remove_all(content); }

  fs::path cacheFile() const { return content / "scenes" / "arena.navmesh"; }

  // Builds the scene in `w`, with the obstacle at `obstacleX`, and answers its navigation.
  engine::Navigation& Load(engine::World& w, float obstacleX, bool write,
                           const std::string& file = "scenes/arena.navmesh") {
    // The directory and the write flag must be set before LoadScene, because the mesh is loaded or
    // built during that call.
    w.Service<engine::Platform>().contentDir = content.string();
    auto& nav = w.Service<engine::Navigation>();
    nav.SetWriteCache(write);
    // Captures by value, as the world keeps the builder beyond this call.
    w.RegisterScene("Arena", [=](engine::World& world, std::string&) {
      world.CreateObject("Navigation")->AddComponent<engine::NavMeshSettings>()->cacheFile = file;
      Slab(world, "Floor", -10, -10, 10, 10, 0, 1, 0);
      Slab(world, "Obstacle", obstacleX - 2, -2, obstacleX + 2, 2, 2, 2);
      return true;
    });
    w.LoadScene("Arena");
    return nav;
  }
};

TEST_F(NavCacheTest, BuiltMeshIsCachedAndReloadedWhileTheSceneIsUnchanged) {
  // Declared outside the block so that the path outlives the world that computed it.
  engine::NavMeshPath built;
  {
    engine::World w;
    engine::WorldScope s(w);
    auto& nav = Load(w, 0, true);
    ASSERT_TRUE(nav.hasMesh());
    EXPECT_FALSE(nav.loadedFromCache());
    built = nav.CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0));
  }
  ASSERT_TRUE(fs::exists(cacheFile()));
  // No temporary file may remain beside the finished cache.
  EXPECT_FALSE(fs::exists(cacheFile().string() + ".tmp"));

  engine::World w;
  engine::WorldScope s(w);
  auto& nav = Load(w, 0, false);
  EXPECT_TRUE(nav.loadedFromCache());
  const engine::NavMeshPath loaded = nav.CalculatePath(Vec3(-8, 0, 0), Vec3(8, 0, 0));
  EXPECT_EQ(loaded.status, engine::NavMeshPathStatus::Complete);
  EXPECT_EQ(loaded.corners, built.corners);
}

TEST_F(NavCacheTest, ChangedSceneIsBuiltAfresh) {
  {
    engine::World w;
    engine::WorldScope s(w);
    Load(w, 0, true);
  }
  engine::World w;
  engine::WorldScope s(w);
  // The obstacle now spans x from 3 to 7 instead of -2 to 2, so the cached mesh no longer
  // describes the scene.
  auto& nav = Load(w, 5, false);  // the obstacle moved
  EXPECT_FALSE(nav.loadedFromCache());
  ASSERT_TRUE(nav.hasMesh());
  // The mesh is the new one: the old obstacle's place is walkable, the new one's is not.
  auto old = nav.SamplePosition(Vec3(0, 0, 0), 0.5f);
  ASSERT_TRUE(old.has_value());
  // The block's nearest side is 2 away from its centre, beyond the reach of 0.5.
  EXPECT_FALSE(nav.SamplePosition(Vec3(5, 0, 0), 0.5f).has_value());
}

TEST_F(NavCacheTest, DamagedCacheIsIgnoredWithAWarning) {
  {
    engine::World w;
    engine::WorldScope s(w);
    Load(w, 0, true);
  }
  {
    // Opening for both reading and writing keeps the contents, so one byte is overwritten in
    // place; opening for output alone would empty the file.
    std::fstream f(cacheFile(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(200);
    f.put('\x7f');
  }
  // Must exist before Load, which is when the warning is logged.
  engine::LogCapture capture;
  engine::World w;
  engine::WorldScope s(w);
  auto& nav = Load(w, 0, false);
  EXPECT_FALSE(nav.loadedFromCache());
  EXPECT_TRUE(nav.hasMesh());
  EXPECT_TRUE(capture.Contains("ignoring cache file"));
}

TEST_F(NavCacheTest, CacheOutsideTheContentDirectoryIsRefused) {
  engine::LogCapture capture;
  engine::World w;
  engine::WorldScope s(w);
  // Writing is switched on, so the missing file below is due to the refused path and not to the
  // flag.
  auto& nav = Load(w, 0, true, "../escaped.navmesh");
  EXPECT_TRUE(nav.hasMesh());
  EXPECT_TRUE(capture.Contains("must be a relative path inside the content directory"));
  EXPECT_FALSE(fs::exists(content.parent_path() / "escaped.navmesh"));
}

TEST_F(NavCacheTest, NothingIsWrittenUnlessAsked) {
  engine::World w;
  engine::WorldScope s(w);
  Load(w, 0, false);
  EXPECT_FALSE(fs::exists(cacheFile()));
}

}  // namespace nav_test
