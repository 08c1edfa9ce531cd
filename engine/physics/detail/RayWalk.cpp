#include "engine/physics/detail/RayWalk.h"

#include <emmintrin.h>

#include <vector>

namespace engine::physics_detail {
namespace {

// A hit's distance and the distance at which the ray enters the hit shape's box are worked out
// differently (the shape's own frame against world axes) and may differ by rounding: a box is
// skipped only when it starts clearly beyond the nearest hit.
float Slack(float cut) {
    return 1e-3f + 1e-4f * cut;
}

struct Pending {
    const btDbvtNode* node;
    float enter;  // where the ray enters the node's box
};

// The ray as the walk needs it, copied out of the callback so that it stays in registers
// across the callback's calls.
class Ray {
  public:
    Ray(const btVector3& from, const btBroadphaseRayCallback& cb, float maxLength)
        : origin_(_mm_setr_ps(from.x(), from.y(), from.z(), 0.0f)),
          inverse_(_mm_setr_ps(cb.m_rayDirectionInverse.x(), cb.m_rayDirectionInverse.y(),
                               cb.m_rayDirectionInverse.z(), 0.0f)),
          lambdaMax_(maxLength) {}

    // Bullet's btRayAabb2 with the three axes side by side: per axis the distances to the two
    // slab planes, worked out as Bullet does (the nearer is the smaller, whichever way the ray
    // runs); the box is entered when the farthest near plane comes before the nearest far one,
    // which is what Bullet's tests, one axis after another, ask. So the boxes let in are
    // exactly Bullet's; `enter` is where the ray enters the box.
    bool Enters(const btDbvtNode* node, float& enter) const {
        const __m128 lo = _mm_loadu_ps(&node->volume.Mins().x());
        const __m128 hi = _mm_loadu_ps(&node->volume.Maxs().x());
        const __m128 ta = _mm_mul_ps(_mm_sub_ps(lo, origin_), inverse_);
        const __m128 tb = _mm_mul_ps(_mm_sub_ps(hi, origin_), inverse_);
        // x, y, z, x: the fourth lane repeats the first.
        __m128 t0 = _mm_min_ps(ta, tb), t1 = _mm_max_ps(ta, tb);
        t0 = _mm_shuffle_ps(t0, t0, _MM_SHUFFLE(0, 2, 1, 0));
        t1 = _mm_shuffle_ps(t1, t1, _MM_SHUFFLE(0, 2, 1, 0));
        t0 = _mm_max_ps(t0, _mm_shuffle_ps(t0, t0, _MM_SHUFFLE(1, 0, 3, 2)));
        t1 = _mm_min_ps(t1, _mm_shuffle_ps(t1, t1, _MM_SHUFFLE(1, 0, 3, 2)));
        t0 = _mm_max_ps(t0, _mm_shuffle_ps(t0, t0, _MM_SHUFFLE(2, 3, 0, 1)));
        t1 = _mm_min_ps(t1, _mm_shuffle_ps(t1, t1, _MM_SHUFFLE(2, 3, 0, 1)));
        const float tmin = _mm_cvtss_f32(t0), tmax = _mm_cvtss_f32(t1);
        enter = tmin;
        return tmin <= tmax && tmin < lambdaMax_ && tmax > 0.0f;
    }

  private:
    __m128 origin_, inverse_;
    float lambdaMax_;
};

void WalkTree(const btDbvt& tree, const btVector3& from, btBroadphaseRayCallback& cb,
              float lambdaMax, std::vector<Pending>& stack) {
    const Ray ray(from, cb, lambdaMax);
    float enter = 0;
    if (!tree.m_root || !ray.Enters(tree.m_root, enter)) return;
    std::size_t depth = 0;
    stack[depth++] = {tree.m_root, enter};
    while (depth > 0) {
        Pending p = stack[--depth];
        if (p.enter > cb.m_lambda_max + Slack(cb.m_lambda_max)) continue;
        if (p.node->isleaf()) {
            cb.process(static_cast<btBroadphaseProxy*>(p.node->data));
            continue;
        }
        float e0 = 0, e1 = 0;
        const btDbvtNode* c0 = p.node->childs[0];
        const btDbvtNode* c1 = p.node->childs[1];
        bool in0 = ray.Enters(c0, e0);
        bool in1 = ray.Enters(c1, e1);
        if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
        // The nearer child goes on top, to be walked first.
        if (in0 && in1) {
            if (e0 <= e1) {
                stack[depth++] = {c1, e1};
                stack[depth++] = {c0, e0};
            } else {
                stack[depth++] = {c0, e0};
                stack[depth++] = {c1, e1};
            }
        } else if (in0) {
            stack[depth++] = {c0, e0};
        } else if (in1) {
            stack[depth++] = {c1, e1};
        }
    }
}

}  // namespace

void WalkRay(const btDbvtBroadphase& broadphase, const btVector3& from,
             btBroadphaseRayCallback& cb) {
    static thread_local std::vector<Pending> stack(128);
    // Like Bullet's: the moving objects' tree up to the full length, then the resting objects'
    // tree up to the nearest hit among the first.
    WalkTree(broadphase.m_sets[0], from, cb, cb.m_lambda_max, stack);
    WalkTree(broadphase.m_sets[1], from, cb, cb.m_lambda_max, stack);
}

}  // namespace engine::physics_detail
