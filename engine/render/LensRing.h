#pragma once
// The part of the view a lens (the scope's rim) tints: everything at least `inner` from the view
// centre, in units of half the view height. Only this ring is drawn, so the clear middle of the
// lens costs nothing, and the tint's soft edge is carried by the corners, so each pixel only
// blends a colour.

#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

struct LensRing {
    float inner = 0.78f;  // where the tint starts
    float full = 0.86f;   // where it reaches the lens's colour (smoothly in between)
    float outer = 8.0f;   // beyond the corners of any view up to 7.9 : 1
    int segments = 96;
    int edgeSteps = 6;   // rings across the soft edge
    int coreSides = 16;  // of the polygon that fills the untinted middle
};

struct LensVertex {
    glm::vec2 position;  // units of half the view height, from the view centre
    float tint;          // share of the lens's colour, 0..1
};

// Triangles (three corners each) that cover every point whose distance lies in
// [inner, outer] and nothing closer than inner · cos(π / segments) to the centre.
std::vector<LensVertex> LensRingTriangles(const LensRing& ring);

// The rest: triangles that cover every point closer than `full` (tint 0 in the middle, rising
// over the soft edge) and nothing farther than full / cos(π / segments), each point once. The
// untinted middle is a polygon of few sides: a software rasterizer pays for every small block
// a triangle edge crosses, and a fan of thin wedges would cross most of them twice.
std::vector<LensVertex> LensMiddleTriangles(const LensRing& ring);

// The tint at a distance from the centre that the triangles approximate.
float LensTint(const LensRing& ring, float distance);

}  // namespace engine::render
