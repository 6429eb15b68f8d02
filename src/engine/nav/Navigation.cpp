/*
 * Turns the static colliders of a World into a navigation mesh and answers queries on it. Attach
 * and SceneUnloading leave the mesh marked as outdated; Build then does the work, either when the
 * scene has loaded or through EnsureBuilt at the next query. Build hashes the collected triangles
 * together with the settings, and that hash decides whether LoadCache may supply the mesh or it
 * has to be built, after which SaveCache may store it.
 */
#include "engine/nav/Navigation.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshArea.h"
#include "engine/nav/NavMeshSettings.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Platform.h"

namespace engine {

namespace {

constexpr char CACHE_MAGIC[8] = {'A', 'R', 'N', 'A', 'V', 'C', 'H', '1'};
constexpr uint64_t MAX_CACHE_BYTES = 256ull << 20;

// FNV-1a over 64 bits: the product wraps modulo 2^64, and the order of the bytes counts. It is
// there to notice damage in the cached bytes.
uint64_t Checksum(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// The cache file named by the settings, inside the content directory; "" when there is none or the
// name tries to leave that directory.
std::string CachePath(World& world, const NavMeshSettings* settings) {
  if (!settings || settings->cacheFile.empty()) return {};
  const std::filesystem::path name(settings->cacheFile);
  bool escapes = name.is_absolute() || name.has_root_name();
  // One ".." part is enough to reject the name, even where the whole path would stay inside:
  // "a/../b" is refused too.
  for (const auto& part : name)
    if (part == "..") escapes = true;
  if (escapes) {
    Log::Error("[Navigation] cache file \"{}\" must be a relative path inside the content directory",
               settings->cacheFile);
    return {};
  }
  const Platform* platform = world.FindService<Platform>();
  const std::filesystem::path dir = platform && !platform->contentDir.empty() ? platform->contentDir : ".";
  return (dir / name).string();
}

}  // namespace

int Navigation::AreaMask(const std::vector<int>& areas) {
  if (areas.empty()) return ALL_AREAS;
  uint32_t mask = 0;
  // The double modulo brings negative numbers into 0..31: -1 becomes 31 and 35 becomes 3. The list
  // {0, 3} gives 1 | 8 = 9, and duplicates change nothing.
  for (int a : areas) mask |= 1u << (((a % NAV_AREA_COUNT) + NAV_AREA_COUNT) % NAV_AREA_COUNT);
  return static_cast<int>(mask);
}

NavMeshInput Navigation::CollectSources(World& world) {
  NavMeshInput input;
  TriangleMesh triangles;
  for (Collider* c : world.FindObjectsOfType<Collider>()) {
    if (c->isTrigger || c->attachedRigidbody()) continue;
    int area = NavMeshInput::NOT_WALKABLE;
    // The nearest enabled mark on the way up to the root decides; a disabled one is passed over. A
    // mark with walkable off ends the walk too, so the collider stays an obstacle even under a
    // walkable ancestor.
    for (const Transform* t = &c->transform(); t; t = t->parent()) {
      const NavMeshArea* mark = t->gameObject().GetComponent<NavMeshArea>();
      if (!mark || !mark->isActiveAndEnabled()) continue;
      if (mark->walkable) area = ((mark->area % NAV_AREA_COUNT) + NAV_AREA_COUNT) % NAV_AREA_COUNT;
      break;
    }
    triangles.Clear();
    c->AppendWorldTriangles(triangles);
    input.Add(triangles, area);
  }
  return input;
}

void Navigation::Attach(World& world) {
  world_ = &world;
  dirty_ = true;
  // The handler reads world_ and dirty_ only when the scene has loaded, so one subscription serves
  // later calls, and a mesh that a query has already built is not built twice.
  if (!sceneLoaded_.Active())
    sceneLoaded_ = world.sceneLoaded.Subscribe([this](const std::string&) {
      if (dirty_ && world_) Build(*world_);
    });
}

bool Navigation::Build(World& world) {
  world_ = &world;
  // Cleared before the work, so a scene without walkable ground is tried once and not again on
  // every query.
  dirty_ = false;
  loadedFromCache_ = false;
  const auto started = std::chrono::steady_clock::now();
  const NavMeshSettings* settings = world.FindObjectOfType<NavMeshSettings>();
  const NavMeshBuildSettings build = settings ? settings->buildSettings() : NavMeshBuildSettings{};
  const NavMeshInput input = CollectSources(world);
  const uint64_t hash = input.Hash(build);
  const std::string cache = CachePath(world, settings);

  if (!cache.empty() && LoadCache(cache, hash)) {
    loadedFromCache_ = true;
  } else {
    std::string error;
    if (!mesh_.Build(input, build, &error)) {
      Log::Warning("[Navigation] no navigation mesh for scene \"{}\": {}", world.activeScene(), error);
      return false;
    }
    if (!cache.empty() && writeCache_) SaveCache(cache, hash);
  }
  // Costs are in neither the build settings nor the hash, so they are set on loaded and built
  // meshes alike. With areaCosts {1, 4}, area 1 costs 4 and areas 2 to 31 go back to 1.
  for (int a = 0; a < NAV_AREA_COUNT; ++a)
    mesh_.SetAreaCost(
        a, settings && a < static_cast<int>(settings->areaCosts.size()) ? settings->areaCosts[a] : 1.f);
  const auto ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  Log::Info("[Navigation] navigation mesh for scene \"{}\": {} polygons, {} in {:.1f} ms",
            world.activeScene(), mesh_.polygonCount(), loadedFromCache_ ? "loaded from cache" : "built", ms);
  return true;
}

bool Navigation::LoadCache(const std::string& path, uint64_t hash) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  constexpr size_t HEADER = sizeof(CACHE_MAGIC) + 3 * sizeof(uint64_t);
  // The header takes 8 + 3 * 8 = 32 bytes. Refusing shorter files here keeps size - HEADER below
  // from wrapping around.
  if (ec || size < HEADER || size > MAX_CACHE_BYTES) {
    Log::Warning("[Navigation] ignoring cache file {}: bad size", path);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  char magic[sizeof(CACHE_MAGIC)];
  uint64_t storedHash = 0, length = 0, checksum = 0;
  in.read(magic, sizeof(magic));
  in.read(reinterpret_cast<char*>(&storedHash), sizeof(storedHash));
  in.read(reinterpret_cast<char*>(&length), sizeof(length));
  in.read(reinterpret_cast<char*>(&checksum), sizeof(checksum));
  // The stored length must match the real file size before it sizes the buffer, which bounds that
  // allocation by MAX_CACHE_BYTES.
  if (!in || std::memcmp(magic, CACHE_MAGIC, sizeof(magic)) != 0 || length != size - HEADER) {
    Log::Warning("[Navigation] ignoring cache file {}: not a navigation cache", path);
    return false;
  }
  if (storedHash != hash) return false;  // the scene changed since: build afresh
  std::vector<uint8_t> bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  std::string error;
  if (!in || Checksum(bytes) != checksum || !mesh_.Deserialize(bytes, &error)) {
    Log::Warning("[Navigation] ignoring cache file {}: damaged {}", path, error);
    mesh_.Clear();
    return false;
  }
  return true;
}

void Navigation::SaveCache(const std::string& path, uint64_t hash) const {
  const std::vector<uint8_t> bytes = mesh_.Serialize();
  const uint64_t length = bytes.size(), checksum = Checksum(bytes);
  std::error_code ec;
  const std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Written aside and renamed over, so a crash never leaves half a cache behind.
  const std::string temp = path + ".tmp";
  {
    // The enclosing block closes the stream before the rename, which some platforms refuse for an
    // open file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(CACHE_MAGIC, sizeof(CACHE_MAGIC));
    out.write(reinterpret_cast<const char*>(&hash), sizeof(hash));
    out.write(reinterpret_cast<const char*>(&length), sizeof(length));
    out.write(reinterpret_cast<const char*>(&checksum), sizeof(checksum));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      Log::Error("[Navigation] cannot write cache file {}", temp);
      std::filesystem::remove(temp, ec);
      return;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    Log::Error("[Navigation] cannot write cache file {}: {}", path, ec.message());
    std::filesystem::remove(temp, ec);
  }
}

void Navigation::EnsureBuilt() {
  if (!dirty_) return;
  // Without any World the flag stays set, the query runs on the mesh as it is, and the next query
  // tries again.
  World* world = world_ ? world_ : World::Current();
  if (world) Build(*world);
}

std::optional<NavMeshHit> Navigation::SamplePosition(const Vec3& point, float maxDistance, int areaMask) {
  EnsureBuilt();
  return mesh_.SamplePosition(point, maxDistance, areaMask);
}

NavMeshPath Navigation::CalculatePath(const Vec3& from, const Vec3& to, int areaMask) {
  EnsureBuilt();
  return mesh_.CalculatePath(from, to, areaMask);
}

bool Navigation::CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavMeshPath& path) {
  // A Partial path answers false, but its corners are still handed out in path.
  path = CalculatePath(from, to, areaMask);
  return path.status == NavMeshPathStatus::Complete;
}

void Navigation::SceneUnloading(World&, const std::string&) {
  mesh_.Clear();
  loadedFromCache_ = false;
  dirty_ = true;
}

}  // namespace engine
