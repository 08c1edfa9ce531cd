// The sampler gives the bits ClipTrack::Sample gives, at every time, for the track shapes the
// clips use and those that could trip it (a -0 in a key, keys at the same time, one key).

#include "engine/anim/TrackSampler.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/AssetRef.h"
#include "support/EngineFixture.h"

namespace {

using engine::AnimationClip;
using engine::ClipKey;
using engine::ClipTrack;
using engine::TrackSampler;
using engine::Vec3;

// Compares bit patterns because ordinary float comparison takes -0 and 0 as equal and a NaN as
// unequal to itself.
std::array<std::uint32_t, 6> Bits(Vec3 r, Vec3 p) {
    auto b = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    return {b(r.x), b(r.y), b(r.z), b(p.x), b(p.y), b(p.z)};
}

// Clip times around every key and across the whole clip.
std::vector<float> TimesFor(const ClipTrack& t) {
    std::vector<float> times = {0.0f, 1.0f, 0.5f, 1e-7f};
    // 997 is prime, so between 0 and 1 no step lands on a simple fraction such as 1/4 or 1/2.
    for (int i = 0; i <= 997; ++i) times.push_back(static_cast<float>(i) / 997.0f);
    // Adds each key's time and the floats on either side of it. For keys within the clip,
    // nextafter stops at 0 and 1, so no time falls outside.
    for (const ClipKey& k : t.keys)
        for (float at : {k.time, std::nextafter(k.time, 0.0f), std::nextafter(k.time, 1.0f)})
            times.push_back(at);
    return times;
}

// One sampler answers for all times, which are not in order, so no answer may depend on the one
// before. A failed ASSERT leaves just this helper; the caller goes on to its next track.
void ExpectSameSamples(const ClipTrack& t, const std::string& what) {
    const TrackSampler sampler(t);
    for (float time : TimesFor(t)) {
        Vec3 r0, p0, r1, p1;
        t.Sample(time, r0, p0);
        sampler.Sample(time, r1, p1);
        ASSERT_EQ(Bits(r0, p0), Bits(r1, p1)) << what << " at time " << time;
    }
}

ClipTrack Keys(std::vector<ClipKey> keys) {
    ClipTrack t;
    t.bones = {"Arm"};
    t.keys = std::move(keys);
    return t;
}

TEST(TrackSampler, GivesTheTrackSamplesBitForBit) {
    // Answering plain 0 for a channel whose keys hold -0 would pass a float comparison but fails
    // on bits.
    const float nz = -0.0f;
    // Two keys at 0.5 enclose a span of no length, where dividing by the span would be a division
    // by zero; both samplers must settle on the same values there.
    struct Case {
        const char* what;
        ClipTrack track;
    } cases[] = {
        {"no keys", Keys({})},
        {"one key", Keys({{0.3f, {10, 0, -5}, {0, 0.04f, 0}}})},
        {"a swing about one axis",
         Keys({{0, {0, 0, 0}, {}}, {0.5f, {35, 0, 0}, {}}, {1, {-35, 0, 0}, {}}})},
        {"a bob of the position",
         Keys({{0, {}, {0, 0, 0}}, {0.25f, {}, {0, 0.04f, 0}}, {1, {}, {0, 0, 0}}})},
        {"all channels moving",
         Keys({{0.1f, {1, 2, 3}, {4, 5, 6}}, {0.6f, {-7, 8, -9}, {1, -2, 3}}})},
        {"a fixed turn that is not zero", Keys({{0, {20, 0, 5}, {}}, {1, {20, 0, 5}, {}}})},
        {"-0 in every key", Keys({{0, {nz, 0, 0}, {0, nz, 0}}, {1, {nz, 0, 0}, {0, nz, 0}}})},
        {"-0 in some keys",
         Keys({{0, {nz, 0, 0}, {}}, {0.5f, {0, 0, 0}, {}}, {1, {nz, 0, 0}, {}}})},
        {"keys at the same time", Keys({{0, {0, 0, 0}, {}},
                                        {0.5f, {30, 0, 0}, {}},
                                        {0.5f, {60, 0, 0}, {}},
                                        {1, {0, 0, 0}, {}}})},
        {"keys inside the clip only",
         Keys({{0.2f, {0, 10, 0}, {1, 0, 0}}, {0.8f, {0, -10, 0}, {1, 0, 0}}})},
    };
    for (const auto& c : cases) ExpectSameSamples(c.track, c.what);
}

class ShippedClipsTest : public testsupport::EngineTest {};

TEST_F(ShippedClipsTest, EveryShippedTrackSamplesBitForBit) {
    engine::Assets::SetDataDir(BRAKVALE_SOURCE_DATA_DIR);
    // Clears the cache after the switch, so that a record loaded earlier under the same name does
    // not stand in for the shipped file.
    engine::Assets::ClearCache();
    int tracks = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(BRAKVALE_SOURCE_DATA_DIR) + "/anim")) {
        // Load takes paths relative to the data directory, so the name is rebuilt from the folder
        // and file name.
        const std::string name = "anim/" + entry.path().filename().string();
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (text.find("\"tracks\"") == std::string::npos) continue;  // an animator controller
        engine::AssetRef<AnimationClip> clip;
        clip.Load(name);
        ASSERT_TRUE(clip) << name;
        for (const ClipTrack& t : clip->tracks) {
            ExpectSameSamples(t, name);
            ++tracks;
        }
    }
    // Without this the test would pass even if the folder held no clips.
    EXPECT_GT(tracks, 20);
    // Keeps the shipped records from being handed to later tests.
    engine::Assets::ClearCache();
}

}  // namespace
