#pragma once
// Splits the sun's shadow casters into still ones, drawn once into a map that is kept, and
// moving ones, drawn over a copy of it whenever they move. Redrawing the still map is the
// expensive part (the ground and the houses fill it), so it is baked again only when it must
// be: when a caster in it moves or goes away (its shadow would stay behind), or, now and then,
// to take in casters that have come to rest. Until a resting caster is baked it is drawn with
// the moving ones, so no shadow is ever missing.

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine::render {

struct ShadowSplit {
    bool rebake = false;               // the still map must be drawn again from `still`
    std::vector<DrawInstance> still;   // what the still map holds (filled when rebaking)
    std::vector<DrawInstance> moving;  // drawn over it, this frame
    std::size_t stillCount = 0;        // casters the still map holds
};

class ShadowCasters {
  public:
    // A caster counts as resting after `settleFrames` frames in the same place; resting
    // casters not yet in the still map are baked in at most every `bakeEveryFrames` frames.
    explicit ShadowCasters(int settleFrames = 60, int bakeEveryFrames = 120)
        : settleFrames_(settleFrames), bakeEveryFrames_(bakeEveryFrames) {}

    // This frame's casters (every opaque instance, with its source set). `wantRefit` asks for a
    // bake at the next bake slot though nothing came to rest (the casters outgrew the map).
    ShadowSplit Split(const std::vector<DrawInstance>& casters, bool wantRefit = false);

  private:
    struct Track {
        glm::mat4 model;
        int mesh = 0;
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
