#pragma once
// Splits the sun's shadow casters into still ones, kept in a map of their own, and moving
// ones, drawn over a copy of it whenever they move. Drawing the whole still map is the
// expensive part (the ground and the houses fill it), so it is drawn whole only on the first
// frame and when the casters outgrow it (the sun's view is fitted again). A caster in it that
// moves or goes away leaves it at once (its shadow would stay behind): the map is drawn again
// from the still casters inside its footprint only. Casters that have come to rest are drawn
// into the map now and then; until then they are drawn with the moving ones, so no shadow is
// ever missing.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine::render {

struct ShadowSplit {
    bool rebake = false;  // the still map must be drawn again, whole, from `still`
    // Otherwise: what left the map since the last frame, as it was drawn into it (its part of
    // the map is drawn again from `still`), and what joins it this frame (drawn over it).
    std::vector<DrawInstance> unbaked;
    std::vector<DrawInstance> baked;
    std::vector<DrawInstance> still;   // what the still map holds (filled when it changes)
    std::vector<DrawInstance> moving;  // drawn over it, this frame
    std::size_t stillCount = 0;        // casters the still map holds

    bool StillChanged() const { return rebake || !unbaked.empty() || !baked.empty(); }
};

class ShadowCasters {
  public:
    // A caster counts as resting after `settleFrames` frames in the same place; resting
    // casters not yet in the still map join it at most every `bakeEveryFrames` frames (or
    // together with a caster leaving it).
    explicit ShadowCasters(int settleFrames = 60, int bakeEveryFrames = 120)
        : settleFrames_(settleFrames), bakeEveryFrames_(bakeEveryFrames) {}

    // This frame's casters (every opaque instance, with its source set). `wantRefit` asks for a
    // whole bake at the next bake slot, or sooner when a caster leaves the map (the casters
    // outgrew the map: a new level comes in at once).
    ShadowSplit Split(const std::vector<DrawInstance>& casters, bool wantRefit = false);

  private:
    struct Track {
        DrawInstance last;     // as seen last
        DrawInstance bakedAs;  // as drawn into the still map, while `baked`
        int restingFrames = 0;
        bool baked = false;
        std::size_t frame = 0;  // when last seen
    };
    int settleFrames_, bakeEveryFrames_;
    std::unordered_map<const void*, Track> tracks_;
    std::size_t frame_ = 0, lastBake_ = 0;
    bool everBaked_ = false;
};

}  // namespace engine::render
