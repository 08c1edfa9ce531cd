#include "engine/render/ShadowCasters.h"

namespace engine::render {

ShadowSplit ShadowCasters::Split(const std::vector<DrawInstance>& casters, bool wantRefit) {
    ++frame_;
    bool mustBake = !everBaked_;
    std::size_t restingUnbaked = 0;
    for (const auto& d : casters) {
        auto [it, fresh] = tracks_.try_emplace(d.source);
        Track& t = it->second;
        if (fresh || t.frame == frame_ || t.mesh != d.mesh || t.model != d.model) {
            // New, moved, or a second instance of one source this frame (cannot be followed).
            if (t.baked) mustBake = true;
            t.baked = false;
            t.restingFrames = 0;
            t.model = d.model;
            t.mesh = d.mesh;
        } else {
            ++t.restingFrames;
        }
        t.frame = frame_;
        if (!t.baked && t.restingFrames >= settleFrames_) ++restingUnbaked;
    }
    // Gone since the last frame.
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (it->second.frame != frame_) {
            if (it->second.baked) mustBake = true;
            it = tracks_.erase(it);
        } else {
            ++it;
        }
    }
    bool bakeNow = mustBake || ((restingUnbaked > 0 || wantRefit) &&
                                frame_ - lastBake_ >= static_cast<std::size_t>(bakeEveryFrames_));
    ShadowSplit out;
    out.rebake = bakeNow;
    if (bakeNow) {
        lastBake_ = frame_;
        everBaked_ = true;
    }
    for (const auto& d : casters) {
        Track& t = tracks_.at(d.source);
        if (bakeNow) t.baked = t.restingFrames >= settleFrames_ && t.frame == frame_;
        if (t.baked) {
            ++out.stillCount;
            if (bakeNow) out.still.push_back(d);
        } else {
            out.moving.push_back(d);
        }
    }
    return out;
}

}  // namespace engine::render
