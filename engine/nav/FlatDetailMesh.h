#pragma once
// Engine-internal: Recast's detail mesh (rcBuildPolyMeshDetail) for a polygon mesh whose every
// walkable span lies at one height, as on a level of one flat ground.
//
// Recast samples heights along each polygon edge and over its inside and adds a point wherever
// the sampled height strays from the polygon by more than the allowed error; then it
// triangulates. When every span the sampling can read lies at the polygons' own height, no
// sample strays, so each polygon's detail mesh is its own vertices, triangulated as Recast does
// it. Sampling reads a sample's cell or, when that cell holds nothing, its neighbours: the one
// case where a sample could find no height (and Recast would add a point far off) is checked
// for every sample, and any doubt leaves the build to Recast.

struct rcCompactHeightfield;
struct rcPolyMesh;
struct rcPolyMeshDetail;

namespace engine::nav_detail {

// Fills `dmesh` (freshly allocated with rcAllocPolyMeshDetail) as rcBuildPolyMeshDetail(ctx,
// mesh, chf, sampleDist, sampleMaxError, dmesh) would. False, leaving `dmesh` untouched, when
// the mesh is not flat or a sample could miss every height.
bool BuildFlatDetailMesh(const rcPolyMesh& mesh, const rcCompactHeightfield& chf, float sampleDist,
                         float sampleMaxError, rcPolyMeshDetail& dmesh);

}  // namespace engine::nav_detail
