/*
 * Turns triangles into a mesh of walkable polygons with Recast, then answers nearest-point and
 * path queries on it through Detour. Build and Deserialize both leave the finished tile in
 * Impl::data and end in Impl::Load, which creates the Detour objects; Serialize writes out those
 * same bytes along with the area flags. An area number travels in two forms, as a Recast area id
 * that selects its cost and as a flag bit that lets a query mask include it. Queries are const but
 * write shared scratch buffers and the last sample, so two of them must not run on one mesh at the
 * same time.
 */
#include "engine/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int MAX_SEARCH_NODES = 4096;
// A route through more polygons than this is cut short and reported as partial.
constexpr int MAX_PATH_POLYS = 2048;
constexpr int MAX_CORNERS = 512;
constexpr int MAX_FLAG_BITS = 16;              // Detour's polygon flags are 16 bits wide
constexpr uint32_t SERIAL_MAGIC = 0x4d4e5241;  // "ARNM"
// Also fed into NavMeshInput::Hash, so raising it changes the input hashes as well as refusing
// data stored earlier.
constexpr uint32_t SERIAL_VERSION = 1;

// Recast's area 0 means "not walkable", so area n travels as n + 1.
unsigned char RecastArea(int area) {
  return static_cast<unsigned char>(area + 1);
}
// Recast's "not walkable" comes back as -1, so callers check the range before using the result as
// an index.
int OurArea(unsigned char recast) {
  return static_cast<int>(recast) - 1;
}

// Forwards Recast's complaints to our log.
class BuildContext : public rcContext {
 public:
  // The base constructor switches on logging and timers together; only the log is wanted here.
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string lastError;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    lastError.assign(msg, static_cast<size_t>(std::max(0, len)));
    Log::Warning("[NavMesh] {}", lastError);
  }
};

// Frees a Recast object with its matching function when the scope ends, so each early return in
// Build releases the stages made so far. Copying is disabled because two owners would free the
// same object twice.
template <typename T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* ptr) : p(ptr) {}
  ~Owned() { reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return p; }
  T& operator*() const { return *p; }
  // Intermediate stages go as soon as the next one is built, to keep the peak memory down.
  void reset() {
    if (p) Free(p);
    // Nulling the pointer keeps the destructor from freeing it again after an early reset.
    p = nullptr;
  }
};

// FNV-1a over raw bytes. It takes the running hash and returns the new one, so several blocks can
// be chained into one value.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
  const auto* b = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= b[i];
    h *= 1099511628211ull;
  }
  return h;
}

// The size a tile's header promises, so a stored buffer that disagrees is refused before Detour
// reads past its end.
bool TileSizeMatches(const unsigned char* data, size_t size) {
  if (size < sizeof(dtMeshHeader)) return false;
  dtMeshHeader h;
  // Copied out because the header sits at an arbitrary offset in a stored buffer and may not be
  // aligned for direct access.
  std::memcpy(&h, data, sizeof(h));
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  // Counts are bounded before they are multiplied: a negative one would turn into a huge size, and
  // up to 2^24 items keeps each section within the int that dtAlign4 works on.
  for (int c : counts)
    if (c < 0 || c > (1 << 24)) return false;
  // One term for each section of a Detour tile, each rounded up to 4 bytes on its own, so the sum
  // must follow Detour's layout exactly.
  const size_t expected =
      static_cast<size_t>(dtAlign4(sizeof(dtMeshHeader))) + dtAlign4(sizeof(float) * 3 * h.vertCount) +
      dtAlign4(sizeof(dtPoly) * h.polyCount) + dtAlign4(sizeof(dtLink) * h.maxLinkCount) +
      dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount) + dtAlign4(sizeof(float) * 3 * h.detailVertCount) +
      dtAlign4(sizeof(unsigned char) * 4 * h.detailTriCount) + dtAlign4(sizeof(dtBVNode) * h.bvNodeCount) +
      dtAlign4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
  return expected == size;
}

}  // namespace

// Appends a mesh, shifting its indices past the vertices already present: with 100 vertices
// stored, index 3 becomes 103. One or two leftover indices at the end are dropped.
void NavMeshInput::Add(const TriangleMesh& mesh, int area) {
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    indices.insert(indices.end(),
                   {base + mesh.indices[i], base + mesh.indices[i + 1], base + mesh.indices[i + 2]});
    // One entry per triangle, in the same order, because Build pairs areas with triangles by
    // position.
    areas.push_back(area);
  }
}

// Fingerprint of everything Build reads: settings, geometry and areas. It works on exact bytes, so
// reordered triangles or a last-digit change in a float give another value.
uint64_t NavMeshInput::Hash(const NavMeshBuildSettings& s) const {
  uint64_t h = 14695981039346656037ull;
  h = Fnv(h, &SERIAL_VERSION, sizeof(SERIAL_VERSION));
  // Listing the fields keeps struct padding out of the hash. A new setting that affects Build has
  // to be added here too, or changing it would leave the hash the same.
  const float settings[] = {s.agentRadius, s.agentHeight, s.agentClimb,
                            s.agentSlope,  s.cellSize,    s.cellHeight};
  h = Fnv(h, settings, sizeof(settings));
  h = Fnv(h, vertices.data(), vertices.size() * sizeof(Vec3));
  h = Fnv(h, indices.data(), indices.size() * sizeof(uint32_t));
  h = Fnv(h, areas.data(), areas.size() * sizeof(int));
  return h;
}

// The Detour state behind a NavMesh. After Load or Clear, nav and query are either both set or
// both null, and data holds the bytes they were made from.
struct NavMesh::Impl {
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  std::vector<uint8_t> data;                // the tile, as built or loaded
  // Stays 0 for an area the mesh does not contain, so a mask naming only such areas matches
  // nothing.
  uint16_t areaFlags[NAV_AREA_COUNT] = {};  // Detour flag bits standing for each area
  // Not touched by Clear, so costs set before a Build or Deserialize still apply afterwards.
  float areaCosts[NAV_AREA_COUNT];
  // Scratch space for the polygon corridor of CalculatePath, allocated once and overwritten by
  // each search.
  mutable std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(MAX_PATH_POLYS);
  // The last sampled point: a path to it (a bot's next step) needs no second search for its polygon.
  struct Sample {
    Vec3 position{0, 0, 0};
    dtPolyRef ref = 0;
    // The filter flags the point was found under; a path with other flags has to search again,
    // since this polygon may be excluded there.
    uint16_t include = 0;
  };
  mutable Sample lastSample;
  mutable std::vector<float> straight = std::vector<float>(MAX_CORNERS * 3);

  Impl() { std::fill(std::begin(areaCosts), std::end(areaCosts), 1.f); }
  ~Impl() { Clear(); }

  void Clear() {
    // The query holds a pointer to the mesh, so it goes first. Both free functions accept null.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
    query = nullptr;
    nav = nullptr;
    data.clear();
    // The polygon reference belongs to the mesh just freed and would be meaningless in the next
    // one.
    lastSample = {};
    std::fill(std::begin(areaFlags), std::end(areaFlags), uint16_t(0));
  }

  // Takes a tile (a copy of `data` goes to Detour, which frees it).
  bool Load(std::string* error) {
    // Detour releases the tile with dtFree, so it needs memory from dtAlloc; our own data vector
    // stays behind for Serialize.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
    if (!copy) return Fail(error, "out of memory");
    std::memcpy(copy, data.data(), data.size());
    nav = dtAllocNavMesh();
    // Detour owns the copy only once it has accepted it.
    if (!nav || dtStatusFailed(nav->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
      dtFree(copy);
      return Fail(error, "the navigation data was refused");
    }
    query = dtAllocNavMeshQuery();
    // By now the mesh owns the tile, so a failure here leaves the whole cleanup to Fail.
    if (!query || dtStatusFailed(query->init(nav, MAX_SEARCH_NODES))) return Fail(error, "no search state");
    return true;
  }

  // Reports the reason if the caller asked for one, empties the mesh and returns false, so a
  // failed Build or Deserialize never leaves a half-made mesh behind.
  bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    Clear();
    return false;
  }

  // Translates an area mask into Detour's flags. If areas 0, 2 and 5 are present with flags 1, 2
  // and 4, a mask of binary 101 picks areas 0 and 2 and gives include flags 3.
  dtQueryFilter Filter(int areaMask) const {
    dtQueryFilter f;
    uint16_t include = 0;
    for (int a = 0; a < NAV_AREA_COUNT; ++a)
      if ((static_cast<uint32_t>(areaMask) >> a) & 1u) include |= areaFlags[a];
    f.setIncludeFlags(include);
    f.setExcludeFlags(0);
    // Detour looks costs up by the area id stored in the polygon, hence the shifted number.
    for (int a = 0; a < NAV_AREA_COUNT; ++a) f.setAreaCost(RecastArea(a), areaCosts[a]);
    return f;
  }

  struct Nearest {
    dtPolyRef ref = 0;
    float point[3] = {0, 0, 0};
    float distance = 0;
  };

  // The Euclidean nearest point of the polygons passing the filter, within maxDistance.
  std::optional<Nearest> FindNearest(const float* centre, float maxDistance,
                                     const dtQueryFilter& filter) const {
    struct Collect : dtPolyQuery {
      const dtNavMeshQuery* q;
      const float* centre;
      Nearest best;
      float bestSq = std::numeric_limits<float>::max();
      // Detour may deliver the polygons in several batches, so the best hit lives in the object
      // rather than in this call.
      void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
          float p[3];
          bool over = false;
          if (dtStatusFailed(q->closestPointOnPoly(refs[i], centre, p, &over))) continue;
          const float d = dtVdistSqr(p, centre);
          if (d < bestSq) {
            bestSq = d;
            best.ref = refs[i];
            dtVcopy(best.point, p);
          }
        }
      }
    };
    // The negated comparison refuses NaN as well as negative distances.
    if (!query || filter.getIncludeFlags() == 0 || !(maxDistance >= 0)) return std::nullopt;
    // Search a small box first and widen it: a hit no farther than the box's half size is nearest.
    float half = std::min(maxDistance, 1.f);
    for (;;) {
      Collect c;
      c.q = query;
      c.centre = centre;
      const float extents[3] = {half, half, half};
      query->queryPolygons(centre, extents, &filter, &c);
      const float d = c.best.ref ? std::sqrt(c.bestSq) : std::numeric_limits<float>::max();
      // With maxDistance 10 the half sizes are 1, 4 and 10. A hit at distance 1.3 in the first box
      // is not accepted yet, because something nearer could lie just outside a face; the box of 4
      // settles it.
      if ((c.best.ref && d <= half) || half >= maxDistance) {
        // The corners of the last box lie beyond maxDistance, so a hit there can still be too far.
        if (!c.best.ref || d > maxDistance) return std::nullopt;
        c.best.distance = d;
        return c.best;
      }
      half = std::min(half * 4.f, maxDistance);
    }
  }

  int AreaOf(dtPolyRef ref) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(nav->getTileAndPolyByRef(ref, &tile, &poly))) return 0;
    return OurArea(poly->getArea());
  }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because destroying it needs the full type. A moved-from
// NavMesh has no Impl left and can only be destroyed or assigned to.
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

void NavMesh::Clear() {
  impl_->Clear();
}
bool NavMesh::empty() const {
  return impl_->nav == nullptr;
}

size_t NavMesh::polygonCount() const {
  if (!impl_->nav) return 0;
  // The mesh consists of a single tile, at index 0. The cast selects the const overload of
  // getTile, the one Detour makes public.
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(impl_->nav)->getTile(0);
  return tile && tile->header ? static_cast<size_t>(tile->header->polyCount) : 0;
}

// Takes effect from the next query, since Filter reads the costs each time; no rebuild is needed.
// Areas out of range are ignored.
void NavMesh::SetAreaCost(int area, float cost) {
  if (area < 0 || area >= NAV_AREA_COUNT) return;
  // Detour's search needs costs of at least 1 per unit of length to stay admissible.
  impl_->areaCosts[area] = std::max(cost, 1.f);
}
float NavMesh::GetAreaCost(int area) const {
  return area >= 0 && area < NAV_AREA_COUNT ? impl_->areaCosts[area] : 1.f;
}

// Runs Recast's stages in order: voxel grid, filters, compact field, regions, contours, polygons,
// detail heights. The result is then packed into a Detour tile. The old mesh is cleared first, so
// a failure leaves this one empty.
bool NavMesh::Build(const NavMeshInput& input, const NavMeshBuildSettings& s, std::string* error) {
  Impl& m = *impl_;
  m.Clear();
  if (input.triangleCount() == 0 || input.vertices.empty()) return m.Fail(error, "nothing to build from");
  // Recast indexes the vertex array without checking, so bad indices have to be stopped here.
  for (uint32_t i : input.indices)
    if (i >= input.vertices.size()) return m.Fail(error, "a triangle refers to a missing vertex");

  rcConfig cfg{};
  // The lower limits keep the divisions below away from zero.
  cfg.cs = std::max(s.cellSize, 0.01f);
  cfg.ch = std::max(s.cellHeight, 0.01f);
  cfg.walkableSlopeAngle = std::clamp(s.agentSlope, 0.f, 90.f);
  // Height and radius round up and climb rounds down, so voxels never grant the agent more than it
  // can do. With ch at 0.25, a height of 1.8 is 7.2 and becomes 8 cells, while a climb of 0.4 is
  // 1.6 and becomes 1.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Counted in grid cells: isolated regions under 64 are dropped, and those under 400 are merged
  // into a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * 6.f;
  cfg.detailSampleMaxError = cfg.ch * 1.f;

  const auto* verts = &input.vertices[0].x;
  const int nv = static_cast<int>(input.vertices.size());
  const int nt = static_cast<int>(input.triangleCount());
  std::vector<int> tris(input.indices.begin(), input.indices.end());
  std::vector<unsigned char> areas(input.areas.size());
  for (size_t i = 0; i < areas.size(); ++i) {
    const int a = input.areas[i];
    // A triangle with an unknown area is still rasterised, so it blocks the way without being
    // walkable.
    areas[i] = a >= 0 && a < NAV_AREA_COUNT ? RecastArea(a) : RC_NULL_AREA;
  }
  rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  BuildContext ctx;
  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return m.Fail(error, "cannot allocate the voxel grid");
  // Surfaces steeper than the slope are obstacles, whatever their area.
  rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris.data(), nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts, nv, tris.data(), areas.data(), nt, *solid, cfg.walkableClimb))
    return m.Fail(error, "rasterising failed");
  // This filter makes low steps walkable again and must come first; after the ledge filter it
  // could bring back spans that one had removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return m.Fail(error, "compacting failed");
  solid.reset();
  // Pulls the walkable area in by the agent's radius, so a path may follow polygon edges without
  // the body entering a wall.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return m.Fail(error, "eroding failed");
  // rcBuildRegions grows its regions from this field, so it has to exist first.
  if (!rcBuildDistanceField(&ctx, *chf)) return m.Fail(error, "distance field failed");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return m.Fail(error, "regions failed");
  Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return m.Fail(error, "contours failed");
  Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return m.Fail(error, "polygons failed");
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return m.Fail(error, "detail mesh failed");
  // Released only now because the detail mesh still sampled its heights from the compact field.
  chf.reset();
  cset.reset();
  if (pmesh->npolys == 0) return m.Fail(error, "nothing walkable");

  // Areas present get flag bits in ascending order; queries include an area through its bit.
  bool used[NAV_AREA_COUNT] = {};
  for (int i = 0; i < pmesh->npolys; ++i) {
    const int a = OurArea(pmesh->areas[i]);
    if (a >= 0 && a < NAV_AREA_COUNT) used[a] = true;
  }
  int next = 0;
  // Areas 0, 3 and 7 would get flags 1, 2 and 4. A seventeenth area wraps round and shares the
  // first one's bit.
  for (int a = 0; a < NAV_AREA_COUNT; ++a)
    if (used[a]) m.areaFlags[a] = static_cast<uint16_t>(1u << (next++ % MAX_FLAG_BITS));
  if (next > MAX_FLAG_BITS)
    Log::Warning("[NavMesh] {} areas in one mesh: area masks can tell only {} apart", next, MAX_FLAG_BITS);
  for (int i = 0; i < pmesh->npolys; ++i) {
    const int a = OurArea(pmesh->areas[i]);
    // A polygon with no flags passes no filter, so queries never return it.
    pmesh->flags[i] = a >= 0 && a < NAV_AREA_COUNT ? m.areaFlags[a] : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // Detour takes these three in world units, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The tree lets the box searches of FindNearest skip most polygons.
  params.buildBvTree = true;
  unsigned char* navData = nullptr;
  int navDataSize = 0;
  if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) return m.Fail(error, "the mesh is too large");
  m.data.assign(navData, navData + navDataSize);
  dtFree(navData);
  return m.Load(error);
}

// Layout: magic, version, area flags, tile size, tile bytes, with numbers in the machine's byte
// order. Area costs are not stored. An empty mesh gives an empty vector, which Deserialize refuses
// as too short.
std::vector<uint8_t> NavMesh::Serialize() const {
  const Impl& m = *impl_;
  std::vector<uint8_t> out;
  if (m.data.empty()) return out;
  auto put = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  const auto size = static_cast<uint32_t>(m.data.size());
  put(&SERIAL_MAGIC, 4);
  put(&SERIAL_VERSION, 4);
  put(m.areaFlags, sizeof(m.areaFlags));
  put(&size, 4);
  put(m.data.data(), m.data.size());
  return out;
}

// Replaces the mesh with a stored one, checking the header, then the length, then the tile's own
// counts before Detour sees any of it. The old mesh is gone even if the data is refused.
bool NavMesh::Deserialize(std::span<const uint8_t> bytes, std::string* error) {
  Impl& m = *impl_;
  m.Clear();
  constexpr size_t HEADER = 4 + 4 + sizeof(m.areaFlags) + 4;
  if (bytes.size() < HEADER) return m.Fail(error, "too short");
  uint32_t magic = 0, version = 0, size = 0;
  std::memcpy(&magic, bytes.data(), 4);
  std::memcpy(&version, bytes.data() + 4, 4);
  if (magic != SERIAL_MAGIC) return m.Fail(error, "not a navigation mesh");
  if (version != SERIAL_VERSION) return m.Fail(error, "made by another version");
  // Polygons carry only flag bits, so without this table Filter could not tell which bit stands
  // for which area.
  std::memcpy(m.areaFlags, bytes.data() + 8, sizeof(m.areaFlags));
  std::memcpy(&size, bytes.data() + 8 + sizeof(m.areaFlags), 4);
  // Cannot wrap below zero, as the length was checked against HEADER above. Extra bytes at the end
  // are refused too.
  if (size != bytes.size() - HEADER) return m.Fail(error, "truncated");
  if (!TileSizeMatches(bytes.data() + HEADER, size)) return m.Fail(error, "damaged navigation data");
  m.data.assign(bytes.begin() + HEADER, bytes.end());
  return m.Load(error);
}

std::optional<NavMeshHit> NavMesh::SamplePosition(const Vec3& point, float maxDistance, int areaMask) const {
  const Impl& m = *impl_;
  const dtQueryFilter filter = m.Filter(areaMask);
  const auto found = m.FindNearest(&point.x, maxDistance, filter);
  if (!found) return std::nullopt;
  NavMeshHit hit;
  hit.position = Vec3(found->point[0], found->point[1], found->point[2]);
  // Remembered so that a CalculatePath to exactly this position can skip its search for the end
  // polygon.
  m.lastSample = {hit.position, found->ref, filter.getIncludeFlags()};
  hit.distance = found->distance;
  hit.area = m.AreaOf(found->ref);
  return hit;
}

// Snaps both ends to the mesh, finds the corridor of polygons between them, then pulls it tight
// into corner points. An early return gives a path without corners and with its default status.
NavMeshPath NavMesh::CalculatePath(const Vec3& from, const Vec3& to, int areaMask) const {
  const Impl& m = *impl_;
  NavMeshPath path;
  const dtQueryFilter filter = m.Filter(areaMask);
  const auto start = m.FindNearest(&from.x, PATH_END_DISTANCE, filter);
  std::optional<Impl::Nearest> end;
  // Exact float equality is intended: it matches when the caller passes on a sampled position
  // unchanged, and anything else falls back to a search.
  if (m.lastSample.ref && m.lastSample.position == to && m.lastSample.include == filter.getIncludeFlags()) {
    end.emplace();
    end->ref = m.lastSample.ref;
    dtVcopy(end->point, &to.x);
  } else {
    end = m.FindNearest(&to.x, PATH_END_DISTANCE, filter);
  }
  if (!start || !end) return path;
  int count = 0;
  const dtStatus status = m.query->findPath(start->ref, end->ref, start->point, end->point, &filter,
                                            m.polys.data(), &count, MAX_PATH_POLYS);
  if (dtStatusFailed(status) || count == 0) return path;
  // Detour also reports success when it only got close or ran out of room, so the last polygon and
  // the buffer flag both need checking.
  const bool complete = m.polys[count - 1] == end->ref && !dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
  // A partial path heads for the point of its last polygon nearest to the target.
  float target[3];
  dtVcopy(target, end->point);
  if (m.polys[count - 1] != end->ref)
    m.query->closestPointOnPoly(m.polys[count - 1], end->point, target, nullptr);
  int corners = 0;
  // The corners include both the start point and the target.
  if (dtStatusFailed(m.query->findStraightPath(start->point, target, m.polys.data(), count, m.straight.data(),
                                               nullptr, nullptr, &corners, MAX_CORNERS, 0)) ||
      corners == 0)
    return path;
  path.corners.reserve(static_cast<size_t>(corners));
  for (int i = 0; i < corners; ++i)
    path.corners.emplace_back(m.straight[i * 3], m.straight[i * 3 + 1], m.straight[i * 3 + 2]);
  path.status = complete ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
  return path;
}

}  // namespace engine
