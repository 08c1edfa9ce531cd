#pragma once
// Engine-internal: turning a level's box sources into the Detour tile of its navigation mesh.
// The navigation service (NavMesh.cpp) keys its cache by NavLayout and owns what is built; tests
// call BuildNavTile directly to compare the two ways of building the heightfield.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/nav/NavMesh.h"

namespace engine::nav_detail {

// A source as seen by the builder: kind (0 ground, 1 obstacle), then its eight world corners.
using BoxRecord = std::array<float, 25>;

struct NavLayout {
    NavMeshSettings settings;
    std::vector<BoxRecord> boxes;  // sorted, so that source order does not matter
    bool operator==(const NavLayout&) const = default;
};

std::uint64_t HashLayout(const NavLayout& layout);

// Frees tile data with Detour's allocator.
struct TileDataFree {
    void operator()(unsigned char* data) const;
};

// Detour tile data and the bounds of the polygon mesh. `data` is null when nothing is walkable
// or the build failed.
struct NavTile {
    std::unique_ptr<unsigned char[], TileDataFree> data;
    int size = 0;
    float bmin[3] = {}, bmax[3] = {};
    bool direct = false;        // the compact heightfield came from the grid of columns
    bool gridContours = false;  // so did the region contours
    bool flatDetail = false;    // the detail mesh is the polygons' own, as on one flat ground
};

// How the tile is made. Direct: a level whose every grid column holds one span (one flat ground
// box over the whole grid, obstacles standing on it) is filled straight from a grid of columns,
// as are its regions and their contours, and a mesh all at one height gets its detail mesh
// without height sampling; any other layout goes through Recast. RecastOnly: Recast's own stages
// for every layout. Both give the same tile, byte for byte.
enum class BuildPath { Direct, RecastOnly };

NavTile BuildNavTile(const NavLayout& layout, BuildPath path = BuildPath::Direct);

// One region contour as plain data: simplified and raw points (x, y, z, flags), region, area.
struct ContourData {
    std::vector<int> verts, rawVerts;
    unsigned short reg = 0;
    unsigned char area = 0;
    bool operator==(const ContourData&) const = default;
};

// For tests: a layout's region contours made from the grid and by rcBuildContours, on the same
// field. `grid` is false (and `gridContours` empty) when the grid cannot make them; both lists
// are empty when the field is not made from the grid at all.
struct ContoursBothWays {
    bool grid = false;
    std::vector<ContourData> gridContours, recastContours;
};
ContoursBothWays BuildContoursBothWays(const NavLayout& layout);

}  // namespace engine::nav_detail
