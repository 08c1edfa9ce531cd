/*
 * Follows each caster from frame to frame by its source pointer and sorts it into the still or the
 * moving list. Split first updates the tracks, then drops those not seen this frame, then decides
 * whether to bake, and only then hands out the casters, since that decision depends on all the
 * tracks.
 */
#include "engine/render/ShadowCasters.h"

namespace engine::render {

ShadowSplit ShadowCasters::Split(const std::vector<DrawInstance>& casters, bool wantRefit) {
    ++frame_;
    ShadowSplit out;
    std::size_t restingUnbaked = 0;
    auto unbake = [&out](Track& t) {
        // The map holds the caster at its old place, so that is the instance to wipe.
        if (t.baked) out.unbaked.push_back(t.bakedAs);
        t.baked = false;
    };
    for (const auto& d : casters) {
        auto [it, fresh] = tracks_.try_emplace(d.source);
        Track& t = it->second;
        if (fresh || t.frame == frame_ || t.last.mesh != d.mesh || t.last.model != d.model) {
            // New, moved, or a second instance of one source this frame (cannot be followed).
            unbake(t);
            t.restingFrames = 0;
            t.last = d;
        } else {
            ++t.restingFrames;
        }
        t.frame = frame_;
        if (!t.baked && t.restingFrames >= settleFrames_) ++restingUnbaked;
    }
    // Gone since the last frame.
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (it->second.frame != frame_) {
            unbake(it->second);
            it = tracks_.erase(it);
        } else {
            ++it;
        }
    }
    // With the defaults, a caster standing still from frame 1 has rested 60 frames at frame 61,
    // but joins at frame 121, 120 after the first bake.
    bool slot = frame_ - lastBake_ >= static_cast<std::size_t>(bakeEveryFrames_);
    out.rebake = !everBaked_ || (wantRefit && (slot || !out.unbaked.empty()));
    bool bakeResting = out.rebake || (restingUnbaked > 0 && (slot || !out.unbaked.empty()));
    if (out.rebake) {
        everBaked_ = true;
        // Drawing the map whole removes what left it, so no wipes are needed.
        out.unbaked.clear();
    }
    if (bakeResting) lastBake_ = frame_;
    for (const auto& d : casters) {
        Track& t = tracks_.at(d.source);
        bool resting = t.restingFrames >= settleFrames_;
        if (out.rebake) {
            t.baked = resting;
            if (resting) t.bakedAs = d;
        } else if (bakeResting && resting && !t.baked) {
            t.baked = true;
            t.bakedAs = d;
            out.baked.push_back(d);
        }
        if (t.baked)
            ++out.stillCount;
        else
            out.moving.push_back(d);
    }
    if (out.StillChanged())
        for (const auto& d : casters)
            if (tracks_.at(d.source).baked) out.still.push_back(d);
    return out;
}

}  // namespace engine::render
