// Navigation cost on a 200 x 200 map with 100 box obstacles: building the mesh from the scene, and
// a bot's query (nearest point of a destination, then a corner path to it). Each runs once through
// the engine (Navigation over a World of colliders) and once through Recast/Detour called by hand
// with the same settings, and the run ends with the wrapped/raw ratios.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshArea.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/BoxCollider.h"

namespace {

using engine::Vec3;

constexpr int OBSTACLES = 100;
constexpr int QUERY_PAIRS = 256;
constexpr float NEAR_DISTANCE = 2.f;  // how far a destination may lie from the mesh

// A linear congruential generator whose uint32_t arithmetic wraps modulo 2^32 by definition. Next
// drops the low 8 bits and divides the remaining 24 by 2^24, so a float holds each result exactly
// and it stays in [0, 1): the largest is 16777215 / 16777216. The fixed default seed gives the
// same map on each call of BuildMap.
struct Lcg {
  uint32_t s = 2024;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
  }
};

// Both sides get their geometry from this function, so a change here alters the wrapped and raw
// cases together.
void BuildMap(engine::World& w) {
  engine::World::ConstructionScope build(w);
  auto* floor = w.CreateObject("Floor");
  // Centred at y -0.5 with a height of 1, the floor has its top at y 0, which is the height
  // Queries uses for its start points.
  floor->transform().SetPosition(Vec3(0, -0.5f, 0));
  floor->AddComponent<engine::BoxCollider>()->size = Vec3(200, 1, 200);
  floor->AddComponent<engine::NavMeshArea>();
  Lcg random;
  for (int i = 0; i < OBSTACLES; ++i) {
    auto* o = w.CreateObject("Obstacle");
    // Centres stay within 90 of the origin and sides are below 6, so even a rotated box remains on
    // the floor, which reaches 100. A centre at y 1 with height 2 stands it exactly on the floor.
    o->transform().SetPosition(Vec3(random.Next() * 180 - 90, 1, random.Next() * 180 - 90));
    o->transform().SetRotation(engine::Euler(0, random.Next() * 90, 0));
    o->AddComponent<engine::BoxCollider>()->size = Vec3(2 + random.Next() * 4, 2, 2 + random.Next() * 4);
  }
}

struct Query {
  Vec3 from, to;
};
std::vector<Query> Queries() {
  std::vector<Query> out;
  Lcg random;
  random.s = 77;
  for (int i = 0; i < QUERY_PAIRS; ++i)
    out.push_back({Vec3(random.Next() * 180 - 90, 0, random.Next() * 180 - 90),
                   Vec3(random.Next() * 180 - 90, 0.5f, random.Next() * 180 - 90)});
  return out;
}

// ------------------------------------------------------------------------------------ engine side

void BM_BuildWrapped(benchmark::State& state) {
  engine::World world;
  engine::WorldScope scope(world);
  BuildMap(world);
  auto& nav = world.Service<engine::Navigation>();
  // Each iteration starts from the World, while BM_BuildRaw is handed triangle arrays extracted
  // before its loop.
  for (auto _ : state) benchmark::DoNotOptimize(nav.Build(world));
  state.counters["polygons"] = static_cast<double>(nav.mesh().polygonCount());
}
BENCHMARK(BM_BuildWrapped)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_QueryWrapped(benchmark::State& state) {
  engine::World world;
  engine::WorldScope scope(world);
  BuildMap(world);
  auto& nav = world.Service<engine::Navigation>();
  nav.Build(world);
  const auto queries = Queries();
  size_t i = 0, complete = 0, corners = 0;
  for (auto _ : state) {
    const Query& q = queries[i++ % queries.size()];
    auto target = nav.SamplePosition(q.to, NEAR_DISTANCE);
    // A missed destination still counts as an iteration, so the averages below are over all
    // queries tried, not just the ones that found a target.
    if (!target) continue;
    engine::NavMeshPath path;
    complete += nav.CalculatePath(q.from, target->position, engine::ALL_AREAS, path);
    corners += path.corners.size();
  }
  state.counters["complete"] = static_cast<double>(complete) / static_cast<double>(state.iterations());
  state.counters["corners"] = static_cast<double>(corners) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QueryWrapped)->Unit(benchmark::kMicrosecond);

// --------------------------------------------------------------------------------------- raw side

struct RawInput {
  // Three floats per vertex, the packed layout Recast reads.
  std::vector<float> verts;
  std::vector<int> tris;
  // One entry per triangle; RawBuild takes its triangle count from this size, so it must match
  // tris.size() / 3.
  std::vector<unsigned char> areas;
};

// Uses the engine's own collector so that both sides build from the same triangles. The temporary
// World ends with this call; the returned vectors hold copies.
RawInput RawFromScene() {
  engine::World world;
  engine::WorldScope scope(world);
  BuildMap(world);
  const engine::NavMeshInput in = engine::Navigation::CollectSources(world);
  RawInput raw;
  for (const Vec3& v : in.vertices) raw.verts.insert(raw.verts.end(), {v.x, v.y, v.z});
  raw.tris.assign(in.indices.begin(), in.indices.end());
  // Recast reserves area 0 for unwalkable, so the engine's areas move up by one: -1 becomes 0, 0
  // becomes 1 and 3 becomes 4.
  for (int a : in.areas) raw.areas.push_back(a < 0 ? RC_NULL_AREA : static_cast<unsigned char>(a + 1));
  return raw;
}

// Owns both Detour objects. The query refers to the mesh and is therefore freed first; both free
// functions accept null, so an unbuilt RawMesh can be destroyed. Pass it by reference, since a
// copy would own the same pointers.
struct RawMesh {
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  ~RawMesh() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
  }
};

// The classic single-mesh Recast pipeline, with the engine's default settings.
bool RawBuild(const RawInput& in, RawMesh& out) {
  rcConfig cfg{};
  cfg.cs = 0.3f;
  cfg.ch = 0.2f;
  cfg.walkableSlopeAngle = 45;
  // Recast wants these limits in cells, rounded to the cautious side: height 2 / 0.2 gives 10,
  // climb 0.4 / 0.2 gives 2, and radius 0.5 / 0.3 = 1.67 rounds up to 2 cells, or 0.6 units.
  cfg.walkableHeight = static_cast<int>(std::ceil(2.f / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(0.4f / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(0.5f / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas are counted in cells: 64 is an 8 x 8 patch, about 5.8 square units, and 400 is 20
  // x 20, or 36 square units.
  cfg.minRegionArea = 64;
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  const int nv = static_cast<int>(in.verts.size() / 3), nt = static_cast<int>(in.areas.size());
  rcCalcBounds(in.verts.data(), nv, cfg.bmin, cfg.bmax);
  // With the floor setting the bounds, 200 / 0.3 rounds to 667 cells along each side.
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  rcContext ctx(false);
  // The slope test writes into this array, so it works on a copy and leaves the input unchanged
  // for the next iteration.
  std::vector<unsigned char> areas = in.areas;
  rcHeightfield* solid = rcAllocHeightfield();
  rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
  // Must run before rasterization, which stamps each triangle's area onto the spans it creates.
  rcClearUnwalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.verts.data(), nv, in.tris.data(), nt,
                             areas.data());
  rcRasterizeTriangles(&ctx, in.verts.data(), nv, in.tris.data(), areas.data(), nt, *solid,
                       cfg.walkableClimb);
  // This filter can make spans walkable again, while the next two only take walkability away, so
  // it goes first.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
  rcFreeHeightField(solid);
  // Shrinks the walkable area by the agent radius before regions are formed, so a path along the
  // mesh's edge still keeps the agent's body clear of walls.
  rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
  // rcBuildRegions grows its watershed from this distance field and needs it computed first.
  rcBuildDistanceField(&ctx, *chf);
  rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
  rcContourSet* cset = rcAllocContourSet();
  rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
  rcPolyMesh* pmesh = rcAllocPolyMesh();
  rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
  rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
  // Samples heights from the compact heightfield, which is why chf is freed only after this call.
  rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
  rcFreeCompactHeightfield(chf);
  rcFreeContourSet(cset);
  // The default dtQueryFilter rejects polygons whose flags are zero, so without this no query
  // would find anything.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;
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
  // Detour takes the agent's sizes in world units, unlike the cell counts in cfg.
  params.walkableHeight = 2;
  params.walkableRadius = 0.5f;
  params.walkableClimb = 0.4f;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  // Packs everything into one newly allocated block, so both Recast meshes can be freed whether or
  // not it succeeds.
  const bool ok = dtCreateNavMeshData(&params, &data, &size);
  rcFreePolyMesh(pmesh);
  rcFreePolyMeshDetail(dmesh);
  if (!ok) return false;
  // BM_BuildRaw passes the same RawMesh each time, so the previous result is released here, query
  // before mesh. On a failed build the function has already returned and out keeps what it had.
  dtFreeNavMeshQuery(out.query);
  dtFreeNavMesh(out.nav);
  out.nav = dtAllocNavMesh();
  // DT_TILE_FREE_DATA hands the block to the mesh, which frees it along with the tile; it must not
  // be freed here.
  out.nav->init(data, size, DT_TILE_FREE_DATA);
  out.query = dtAllocNavMeshQuery();
  out.query->init(out.nav, 4096);
  return true;
}

void BM_BuildRaw(benchmark::State& state) {
  const RawInput input = RawFromScene();
  RawMesh mesh;
  // Timing covers the whole pipeline, including creating the query object and freeing the previous
  // iteration's mesh.
  for (auto _ : state) benchmark::DoNotOptimize(RawBuild(input, mesh));
  // The cast selects getTile's public const overload. The pipeline makes a single tile, so tile 0
  // holds the whole polygon count.
  state.counters["polygons"] =
      static_cast<double>(static_cast<const dtNavMesh*>(mesh.nav)->getTile(0)->header->polyCount);
}
BENCHMARK(BM_BuildRaw)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_QueryRaw(benchmark::State& state) {
  RawMesh mesh;
  RawBuild(RawFromScene(), mesh);
  const auto queries = Queries();
  dtQueryFilter filter;
  // These are half extents: the search box reaches 2 units each way from the point.
  const float nearExtents[3] = {NEAR_DISTANCE, NEAR_DISTANCE, NEAR_DISTANCE};
  const float endExtents[3] = {2, 2, 2};
  std::vector<dtPolyRef> polys(2048);
  std::vector<float> straight(512 * 3);
  size_t i = 0, complete = 0, corners = 0;
  for (auto _ : state) {
    const Query& q = queries[i++ % queries.size()];
    dtPolyRef target = 0, start = 0;
    float targetPos[3], startPos[3];
    // Passes the vector as a float[3], which relies on x, y and z lying next to each other in
    // Vec3.
    mesh.query->findNearestPoly(&q.to.x, nearExtents, &filter, &target, targetPos);
    // A reference of 0 means that no polygon was found in the box.
    if (!target) continue;
    mesh.query->findNearestPoly(&q.from.x, endExtents, &filter, &start, startPos);
    if (!start) continue;
    int count = 0;
    mesh.query->findPath(start, target, startPos, targetPos, &filter, polys.data(), &count, 2048);
    if (count == 0) continue;
    // When the target can't be reached, findPath still returns a route to the closest polygon it
    // found, so only a path ending in the target counts as complete.
    complete += polys[static_cast<size_t>(count - 1)] == target;
    int n = 0;
    // The limit of 512 corners matches the 512 * 3 floats in straight; per-corner flags and
    // polygon references aren't needed, hence the nulls.
    mesh.query->findStraightPath(startPos, targetPos, polys.data(), count, straight.data(), nullptr, nullptr,
                                 &n, 512, 0);
    corners += static_cast<size_t>(n);
  }
  state.counters["complete"] = static_cast<double>(complete) / static_cast<double>(state.iterations());
  state.counters["corners"] = static_cast<double>(corners) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_QueryRaw)->Unit(benchmark::kMicrosecond);

// Prints the table as usual, then how the engine compares with the raw libraries in this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by the bare function name, such as "BM_BuildRaw", without the iteration suffix. Values
  // are in the unit each benchmark registered, so both halves of a pair must register the same
  // one.
  std::map<std::string, double> times;
  // Names whose median is already stored, so that a later single run can't overwrite it.
  std::set<std::string> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[name] = r.GetAdjustedRealTime();
        medians.insert(name);
      } else if (r.run_type == Run::RT_Iteration && !medians.count(name)) {
        times[name] = r.GetAdjustedRealTime();
      }
    }
  }
  // Every figure printed is this run's own.
  void PrintRatio(const char* what, const std::string& base, const char* unit) const {
    // If either half is absent, for instance because a benchmark filter left it out, no line is
    // printed.
    auto w = times.find(base + "Wrapped"), r = times.find(base + "Raw");
    if (w == times.end() || r == times.end()) return;
    std::printf("%-34s wrapped %9.2f %s  raw %9.2f %s  ratio %.3f (target <= 1.10)\n", what, w->second, unit,
                r->second, unit, w->second / r->second);
  }
};

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Warning);  // one line per build otherwise
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv, so anything left over is a mistyped option
  // and ends the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // The unit given here is only a label and must agree with the Unit set where the benchmarks are
  // registered.
  reporter.PrintRatio("mesh build, 200 x 200, 100 obstacles", "BM_Build", "ms");
  reporter.PrintRatio("nearest point + path + corners", "BM_Query", "us");
  benchmark::Shutdown();
  return 0;
}
