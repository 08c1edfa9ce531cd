#include "engine/physics/detail/RayWalk.h"

#include <LinearMath/btAabbUtil2.h>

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

// Bullet's own test of the ray against a box, so that the boxes let in are exactly Bullet's.
bool Enters(const btDbvtNode* node, const btVector3& from, const btBroadphaseRayCallback& cb,
            float lambdaMax, float& enter) {
    const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
    return btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, enter, 0.0f, lambdaMax);
}

void WalkTree(const btDbvt& tree, const btVector3& from, btBroadphaseRayCallback& cb,
              float lambdaMax, std::vector<Pending>& stack) {
    float enter = 0;
    if (!tree.m_root || !Enters(tree.m_root, from, cb, lambdaMax, enter)) return;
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
        bool in0 = Enters(c0, from, cb, lambdaMax, e0);
        bool in1 = Enters(c1, from, cb, lambdaMax, e1);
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
