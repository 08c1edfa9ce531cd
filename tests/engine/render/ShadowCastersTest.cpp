#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/render/ShadowCasters.h"

namespace {

namespace render = engine::render;

// Caster `id` at position x (its source is a fake address derived from the id).
render::DrawInstance Caster(int id, float x) {
    render::DrawInstance d;
    d.source = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x1000 + 16 * id));
    d.model[3][0] = x;
    return d;
}

// What the still map holds, as the renderer would keep it: set on each bake.
struct StillMap {
    std::map<const void*, float> held;  // source -> x when baked
    int bakes = 0;                      // whole
    int partialBakes = 0;               // casters wiped from it or drawn into it

    // Checks one frame's split against the casters: each caster's shadow comes from exactly one
    // of the map and the moving list, and the map holds nothing that moved or went away.
    void Check(const std::vector<render::DrawInstance>& casters, const render::ShadowSplit& s,
               int frame) {
        if (s.rebake) {
            ++bakes;
            held.clear();
            for (const auto& d : s.still) held[d.source] = d.model[3][0];
        } else {
            for (const auto& d : s.unbaked) {
                auto h = held.find(d.source);
                ASSERT_TRUE(h != held.end()) << "wiped what the map did not hold, frame " << frame;
                ASSERT_EQ(h->second, d.model[3][0]) << "wiped elsewhere, frame " << frame;
                held.erase(h);
            }
            for (const auto& d : s.baked) {
                ASSERT_EQ(held.count(d.source), 0u) << "baked twice, frame " << frame;
                held[d.source] = d.model[3][0];
            }
            if (!s.unbaked.empty() || !s.baked.empty()) ++partialBakes;
        }
        if (s.StillChanged()) {
            // What the map is drawn from where it is drawn again.
            ASSERT_EQ(s.still.size(), held.size()) << "frame " << frame;
            for (const auto& d : s.still) ASSERT_EQ(held.count(d.source), 1u) << "frame " << frame;
        }
        ASSERT_EQ(s.stillCount, held.size()) << "frame " << frame;
        std::map<const void*, int> moving;
        for (const auto& d : s.moving) ++moving[d.source];
        std::size_t inMap = 0;
        for (const auto& d : casters) {
            auto h = held.find(d.source);
            bool fromMap = h != held.end();
            if (fromMap) {
                ++inMap;
                ASSERT_EQ(h->second, d.model[3][0]) << "stale shadow in the map, frame " << frame;
            }
            ASSERT_EQ(moving[d.source], fromMap ? 0 : 1)
                << "caster " << d.source << (fromMap ? " drawn twice" : " has no shadow")
                << ", frame " << frame;
        }
        ASSERT_EQ(inMap, held.size()) << "the map holds a caster that is gone, frame " << frame;
    }
};

TEST(ShadowCastersTest, EveryCasterHasOneShadowAndTheMapNeverHoldsAStaleOne) {
    render::ShadowCasters split(10, 30);
    StillMap map;
    for (int frame = 0; frame < 1500; ++frame) {
        std::vector<render::DrawInstance> casters;
        for (int id = 0; id < 40; ++id) {
            int kind = id % 5;
            float x = static_cast<float>(id);
            if (kind == 1) x += static_cast<float>(frame) * 0.1f;  // always moving
            if (kind == 2 && (frame / (17 + id)) % 2 == 1)         // rests and walks in turns
                x += static_cast<float>(frame);
            if (kind == 3 && frame > 200 + 20 * id) continue;  // goes away
            if (kind == 4 && frame < 100 + 15 * id) continue;  // comes later
            casters.push_back(Caster(id, x));
        }
        auto s = split.Split(casters);
        map.Check(casters, s, frame);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(map.bakes, 1) << "the map is drawn whole only on the first frame";
    EXPECT_GT(map.partialBakes, 10);
}

TEST(ShadowCastersTest, StillCastersAreBakedOnceAndMovingOnesNever) {
    render::ShadowCasters split(10, 30);
    StillMap map;
    int bakesAfterSettling = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        std::vector<render::DrawInstance> casters;
        for (int id = 0; id < 20; ++id) casters.push_back(Caster(id, static_cast<float>(id)));
        casters.push_back(Caster(99, static_cast<float>(frame)));
        auto s = split.Split(casters);
        map.Check(casters, s, frame);
        if (HasFatalFailure()) return;
        if (frame > 100 && s.StillChanged()) ++bakesAfterSettling;
        if (frame > 100) {
            ASSERT_EQ(s.moving.size(), 1u) << "frame " << frame;
            EXPECT_EQ(s.moving[0].source, Caster(99, 0).source);
        }
    }
    EXPECT_EQ(bakesAfterSettling, 0) << "nothing new came to rest, so the map stays";
    EXPECT_EQ(map.bakes, 1);
    EXPECT_LE(map.partialBakes, 2);
}

// A caster leaving the map is wiped where it was drawn into it (not where it is now), without
// drawing the whole map again; the casters that came to rest meanwhile join the map with it.
TEST(ShadowCastersTest, ACasterThatMovesAgainIsWipedWhereItRested) {
    render::ShadowCasters split(10, 18);
    std::vector<render::DrawInstance> casters = {Caster(1, 5), Caster(2, 7), Caster(3, 0)};
    int changes = 0;
    for (int frame = 1; frame <= 20; ++frame) {  // 1 and 2 rest and join the map at frame 19
        casters[2] = Caster(3, static_cast<float>(frame));
        changes += split.Split(casters).StillChanged() ? 1 : 0;
    }
    for (int frame = 21; frame <= 30; ++frame)  // 3 comes to rest; the next slot is frame 37
        changes += split.Split(casters).StillChanged() ? 1 : 0;
    EXPECT_EQ(changes, 2) << "the first frame, then 1 and 2 joining";
    casters[0] = Caster(1, 9);
    auto s = split.Split(casters);
    EXPECT_FALSE(s.rebake);
    ASSERT_EQ(s.unbaked.size(), 1u);
    EXPECT_EQ(s.unbaked[0].model[3][0], 5.0f);
    ASSERT_EQ(s.baked.size(), 1u) << "3 came to rest: it joins the map with the wipe";
    EXPECT_EQ(s.baked[0].source, Caster(3, 0).source);
    ASSERT_EQ(s.moving.size(), 1u);
    EXPECT_EQ(s.moving[0].model[3][0], 9.0f);
    EXPECT_EQ(s.still.size(), 2u);
    EXPECT_EQ(s.stillCount, 2u);
}

TEST(ShadowCastersTest, OutgrowingTheMapAsksForABakeAtTheNextSlot) {
    render::ShadowCasters split(10, 30);
    std::vector<render::DrawInstance> casters = {Caster(1, 0)};
    EXPECT_TRUE(split.Split(casters).rebake) << "the first frame has no map yet";
    int bakes = 0;
    for (int frame = 1; frame <= 60; ++frame) bakes += split.Split(casters, true).rebake ? 1 : 0;
    EXPECT_EQ(bakes, 2) << "one bake per slot of 30 frames";
}

}  // namespace
