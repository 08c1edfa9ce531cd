/*
 * Walks the scene tree once per call and sorts what it finds into the lists of a DrawList. Visit
 * goes down the tree, passing the outline index on to children, and hands renderers to Add, which
 * computes bounds, level of detail and visibility and picks the lists. CollectDrawList then orders
 * the opaque, caster and see-through lists once they are complete; particles and outlined
 * instances stay in visiting order.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/Outlined.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/render/RenderMath.h"
#include "engine/scene/Scene.h"

namespace engine::render {
namespace {

// Alpha from 0.004 up to, but not including, 0.999 counts as see-through, so a colour a rounding
// error short of 1 is still opaque.
constexpr float kOpaqueAlpha = 0.999f;
constexpr float kInvisibleAlpha = 0.004f;

struct Collector {
    const View& view;
    MeshLibrary& meshes;
    DrawList& out;
    // Must stay declared before frustum: members are initialised in declaration order, and frustum
    // is built from it.
    glm::mat4 viewProj;
    Frustum frustum;
    glm::vec3 eye, forward;
    float pixelsPerUnitAtOne;

    Collector(const View& v, MeshLibrary& m, DrawList& o)
        : view(v),
          meshes(m),
          out(o),
          viewProj(v.Projection() * v.ViewMatrix()),
          frustum(viewProj),
          eye(ToGlm(v.eye)),
          forward(ToGlm(v.rotation * Vec3::Forward())),
          pixelsPerUnitAtOne(static_cast<float>(v.height) * 0.5f /
                             std::tan(glm::radians(v.fieldOfView) * 0.5f)) {}

    // True when the quad spans (nearly) the whole view: its corners reach 90% of the way to
    // every edge.
    bool CoversView(const glm::mat4& model) const {
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f}) {
                glm::vec4 c = viewProj * model * glm::vec4(x, y, 0, 1);
                // A corner at or behind the eye has no usable projection: dividing by its w would
                // flip or blow up the result.
                if (c.w <= 1e-6f) return false;
                glm::vec2 ndc = glm::vec2(c) / c.w;
                lo = glm::min(lo, ndc);
                hi = glm::max(hi, ndc);
            }
        constexpr float kEdge = 0.9f;
        return lo.x <= -kEdge && lo.y <= -kEdge && hi.x >= kEdge && hi.y >= kEdge;
    }

    void Add(const MeshRenderer& r, int outline) {
        const Transform& t = r.transform();
        float alpha = r.material().color.a;
        if (alpha < kInvisibleAlpha) return;
        Vec3 lossy = t.lossyScale();
        Vec3 worldSize =
            Scale(r.size, Vec3{std::abs(lossy.x), std::abs(lossy.y), std::abs(lossy.z)});
        DrawInstance d;
        d.center = ToGlm(t.position());
        // Half the box diagonal, so the sphere holds the box at any rotation: a unit cube gets
        // 0.866.
        d.radius = 0.5f * worldSize.Length();
        d.depth = glm::dot(d.center - eye, forward);
        d.color = r.material().color;
        d.source = &r;
        bool visible = frustum.Intersects(d.center, d.radius);
        // With a 60° view 720 pixels high, pixelsPerUnitAtOne is about 623.5: radius 0.5 covers 31
        // pixels at depth 10 (fine mesh) and 16 at depth 20 (coarse). Centres at or behind the eye
        // count as huge, which avoids the division.
        float pixels = d.depth > 1e-3f ? d.radius * pixelsPerUnitAtOne / d.depth : 1e9f;
        int lod = pixels < kCoarseBelowPixels ? kCoarseLod : 0;
        Vec3 meshScale;
        d.mesh = meshes.MeshFor(r.shape, r.size, lod, meshScale, worldSize);
        d.model = ModelMatrix(t.position(), t.rotation(), Scale(lossy, meshScale));
        bool opaque = alpha >= kOpaqueAlpha;
        // Comes before the `visible` return, or casters outside the view would lose their shadows.
        if (opaque) {
            // The sun's map has a few texels per unit: the coarse mesh casts the same shadow.
            DrawInstance caster = d;
            Vec3 casterScale;
            int casterLod = d.radius < kShadowLodBelowRadius ? kShadowLod : kCoarseLod;
            caster.mesh = meshes.MeshFor(r.shape, r.size, casterLod, casterScale);
            out.casters.push_back(caster);
        }
        if (!visible) {
            ++out.culled;
            return;
        }
        if (opaque) {
            out.opaque.push_back(d);
        } else {
            d.lens = r.shape == PrimitiveShape::Quad && CoversView(d.model);
            out.transparent.push_back(d);
        }
        if (outline >= 0) {
            // Index 2 on an empty list makes three lists, the first two empty.
            if (out.outlined.size() <= static_cast<std::size_t>(outline))
                out.outlined.resize(static_cast<std::size_t>(outline) + 1);
            out.outlined[static_cast<std::size_t>(outline)].push_back(d);
        }
    }

    void Visit(const GameObject& go, int outline) {
        if (!go.activeSelf()) return;
        ++out.objects;
        // A pass of its own, so that an Outlined listed after the renderer still applies. The
        // index is a by-value parameter: it replaces the parent's for this object and its
        // children, not for siblings.
        for (const auto& c : go.Components()) {
            if (!c->enabled()) continue;
            if (auto* o = dynamic_cast<const Outlined*>(c.get())) outline = o->effect;
        }
        for (const auto& c : go.Components()) {
            if (!c->enabled()) continue;
            if (auto* r = dynamic_cast<const MeshRenderer*>(c.get())) {
                Add(*r, outline);
            } else if (auto* p = dynamic_cast<const ParticleEffect*>(c.get())) {
                Vec3 s = go.transform().lossyScale();
                EmitParticles(*p, ToGlm(go.transform().position()),
                              std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}),
                              out.particles);
            }
        }
        for (const auto& child : go.transform().Children()) Visit(*child, outline);
    }
};

// Equal far sides keep one mesh together, so that they share an instanced draw.
bool DrawsBefore(const DrawInstance& a, const DrawInstance& b) {
    // Ground at depth 5 with radius 20 ends at 25, a crate at depth 10 with radius 1 at 11, so the
    // crate is drawn first.
    float fa = a.depth + a.radius, fb = b.depth + b.radius;
    if (fa != fb) return fa < fb;
    return a.mesh < b.mesh;
}

void GroupByMesh(std::vector<DrawInstance>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const DrawInstance& a, const DrawInstance& b) { return a.mesh < b.mesh; });
}

}  // namespace

View View::FromCamera(const Camera& camera, int width, int height) {
    View v;
    v.eye = camera.transform().position();
    v.rotation = camera.transform().rotation();
    v.fieldOfView = camera.fieldOfView;
    v.nearPlane = camera.nearClipPlane;
    v.farPlane = camera.farClipPlane;
    // At least 1, so that aspect() does not divide by zero for an empty window.
    v.width = std::max(1, width);
    v.height = std::max(1, height);
    return v;
}

glm::mat4 View::ViewMatrix() const {
    // Qualified, because the plain name would find this member function.
    return render::ViewMatrix(eye, rotation);
}

glm::mat4 View::Projection() const {
    return Perspective(fieldOfView, aspect(), nearPlane, farPlane);
}

DrawList CollectDrawList(const SceneManager& scene, const View& view, MeshLibrary& meshes) {
    DrawList out;
    Collector c(view, meshes, out);
    for (const auto& root : scene.Roots()) c.Visit(*root, -1);
    // Near to far, so that the depth test rejects hidden fragments before they are shaded. The
    // far side of the bounding sphere orders them: the ground and other big pieces, whose
    // centres may be near but which lie behind what stands on them, come after it.
    std::stable_sort(out.opaque.begin(), out.opaque.end(), DrawsBefore);
    GroupByMesh(out.casters);
    // Blending needs the farther surface first; equal depths keep their visiting order.
    std::stable_sort(
        out.transparent.begin(), out.transparent.end(),
        [](const DrawInstance& a, const DrawInstance& b) { return a.depth > b.depth; });
    return out;
}

}  // namespace engine::render
