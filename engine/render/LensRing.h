#pragma once
// The part of the view a lens (the scope's rim) tints: everything at least `inner` from the view
// centre, in units of half the view height. Only this ring is drawn, so the clear middle of the
// lens costs nothing; the rim's soft edge is shaded inside it.

#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

struct LensRing {
    float inner = 0.78f;  // where the tint starts
    float full = 0.86f;   // where it reaches the lens's colour
    float outer = 8.0f;   // beyond the corners of any view up to 7.9 : 1
    int segments = 64;
};

// Triangles (three corners each) in units of half the view height around the view centre:
// they cover every point whose distance lies in [inner, outer] and nothing closer than
// inner · cos(π / segments) to the centre.
std::vector<glm::vec2> LensRingTriangles(const LensRing& ring);

}  // namespace engine::render
