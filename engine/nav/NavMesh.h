#pragma once
// The navigation mesh of the loaded level, over Recast/Detour.
//
// Geometry: every live NavMeshSource of the scene (see NavMeshSource.h), as world-space boxes.
// Building is lazy: a source being enabled or disabled marks the mesh stale, and the next query
// (a path, a nearest-point look-up, an agent being enabled) or an explicit BuildFromScene()
// brings it up to date. Scene loading enables the whole file before
// the first frame, so a level is normally built once, on first use.
//
// Layout cache: built meshes are kept by layout (the exact list of world boxes plus the build
// settings). Loading the same layout again, as a restart does, switches back to the mesh built
// before instead of running Recast again. A few layouts are kept (least recently used goes).
// Sources are static geometry: moving one at run time is not noticed until
// MarkSourcesChanged() is called.
//
// Paths: the start and the target are mapped to the nearest mesh point within the query
// extents. The result is
//   PathComplete - the path ends on the polygon found under the target;
//   PathPartial  - the target is unreachable from the start (another island, enclosed, or no
//                  mesh within the extents of the target): the path leads to the reachable
//                  point closest to it;
//   PathInvalid  - no mesh within the extents of the start (or no mesh at all); no corners.
// Single-threaded, like the rest of the engine.

#include <cstdint>
#include <vector>

#include "engine/math/Vec3.h"

namespace engine {

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// A computed path: its corners from the start to the end, and how far it got.
class NavMeshPath {
  public:
    std::vector<Vec3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

    void ClearCorners() {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    // Sum of the segment lengths.
    float Length() const;
};

// One agent size for the whole mesh; agents of other sizes share it.
struct NavMeshSettings {
    float agentRadius = 0.4f;             // walls and edges are kept this far away
    float agentHeight = 2.0f;             // free height needed above the ground
    float maxClimb = 0.4f;                // highest step walked over
    float maxSlope = 45.0f;               // degrees
    float cellSize = 0.2f;                // horizontal voxel size: accuracy against build time
    float cellHeight = 0.1f;              // vertical voxel size
    Vec3 queryExtents{1.0f, 2.0f, 1.0f};  // half box searched around a start or a target
    bool operator==(const NavMeshSettings&) const = default;
};

class NavMesh {
  public:
    // Brings the mesh up to date with the scene's sources now (else the first query does).
    // True when a mesh exists afterwards (at least one walkable source).
    static bool BuildFromScene();
    static bool HasMesh();

    // Fills `path`; true for a complete or partial path, false for an invalid one.
    static bool CalculatePath(Vec3 from, Vec3 to, NavMeshPath& path);
    // Nearest mesh point within `maxDistance` on each axis of `point`.
    static bool SamplePosition(Vec3 point, float maxDistance, Vec3& hit);

    // The next query re-reads the sources (after moving one at run time).
    static void MarkSourcesChanged();
    // Changing the settings makes a new layout.
    static void SetSettings(const NavMeshSettings& settings);
    static const NavMeshSettings& Settings();

    // Number of Recast builds run in this process (cache hits do not count).
    static int BuildCount();
    // Drops every built mesh (tests, tools).
    static void ClearCache();

    // Engine use: the navigation stage; every live agent moves along its path.
    static void StepAgents(float dt);
};

// Registers NavMeshSource and NavMeshAgent with the component registry.
void RegisterNavComponents();

}  // namespace engine
