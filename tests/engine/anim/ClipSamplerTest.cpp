// One sampler per clip, shared by the clip's bodies: what it hands out must be what each body
// would sample on its own, whoever asked before and at which time.

#include "engine/anim/ClipSampler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>

namespace {

using engine::AnimationClip;
using engine::ClipSampler;
using engine::ClipTrack;
using engine::SameBits;
using engine::TrackSampler;
using engine::Vec3;

AnimationClip Swing() {
    AnimationClip c;
    ClipTrack arm;
    arm.bones = {"Arm"};
    arm.keys = {{0, {0, 0, 0}, {}}, {0.5f, {40, 0, 0}, {0, 0.1f, 0}}, {1, {0, 0, 0}, {}}};
    ClipTrack leg;
    leg.bones = {"Leg"};
    leg.keys = {{0, {0, -20, 5}, {}}, {1, {0, 20, -5}, {}}};
    c.tracks = {arm, leg};
    return c;
}

TEST(ClipSamplerTest, AClipsBodiesShareOneSamplerWhileAnyHoldsIt) {
    AnimationClip swing = Swing();
    AnimationClip copy = swing;  // the same tracks, another clip
    auto a = ClipSampler::For(swing);
    EXPECT_EQ(ClipSampler::For(swing), a);
    EXPECT_NE(ClipSampler::For(copy), a);
    std::weak_ptr<ClipSampler> held = a;
    a.reset();
    EXPECT_TRUE(held.expired()) << "nobody holds it: it is not kept";
}

TEST(ClipSamplerTest, GivesEachTrackItsOwnSampleWhateverTimeWasAskedBefore) {
    AnimationClip swing = Swing();
    ClipSampler sampler(swing);
    // The order bodies ask in: in step, then one a little behind, then in step again.
    const float times[] = {0.25f, 0.25f, 0.7f, 0.25f, 0.0f, 1.0f, 1.0f, 0.5f};
    for (float t : times) {
        const auto& samples = sampler.At(t);
        ASSERT_EQ(samples.size(), swing.tracks.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            Vec3 r, p;
            TrackSampler(swing.tracks[i]).Sample(t, r, p);
            EXPECT_TRUE(SameBits(samples[i].euler, r)) << "track " << i << " at " << t;
            EXPECT_TRUE(SameBits(samples[i].offset, p)) << "track " << i << " at " << t;
            EXPECT_EQ(samples[i].Turn(), engine::Quat::Euler(r)) << "track " << i << " at " << t;
        }
    }
}

}  // namespace
