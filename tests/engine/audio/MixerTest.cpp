/*
 * Checks the built-in sounds and the mixing of voices by measuring peaks instead of comparing
 * whole waveforms. Synthesize gives float samples and Mix fills a buffer of 16-bit ones, so there
 * is a Peak for both. Play adds a voice and Mix moves it forward; a one-shot goes away when its
 * samples run out, a loop when Stop gets the handle that Play returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio/Mixer.h"

namespace {

using engine::audio::Effect;
using engine::audio::Mixer;

float Peak(const std::vector<float>& v) {
    float p = 0;
    for (float s : v) p = std::max(p, std::abs(s));
    return p;
}

int Peak(const std::vector<std::int16_t>& v) {
    int p = 0;
    for (auto s : v) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

TEST(MixerTest, EveryEffectIsAShortAudibleSoundInRange) {
    for (int i = 0; i < static_cast<int>(Effect::Count); ++i) {
        auto samples = engine::audio::Synthesize(static_cast<Effect>(i));
        ASSERT_FALSE(samples.empty()) << i;
        EXPECT_LE(samples.size(), static_cast<std::size_t>(2 * engine::audio::kSampleRate)) << i;
        EXPECT_GT(Peak(samples), 0.05f) << i;
        EXPECT_LE(Peak(samples), 1.0f) << i;
    }
    EXPECT_EQ(engine::audio::Synthesize(Effect::Shot), engine::audio::Synthesize(Effect::Shot))
        << "the same every run";
}

TEST(MixerTest, OneShotsEndLoopsLastUntilStopped) {
    Mixer m;
    std::size_t shotLength = m.Samples(Effect::Shot).size();
    m.Play(Effect::Shot, 1.0f);
    auto fire = m.Play(Effect::Fire, 1.0f, true);
    // Ten samples longer than the shot, so a single Mix carries it past its end.
    std::vector<std::int16_t> out(shotLength + 10);
    m.Mix(out.data(), out.size());
    EXPECT_GT(Peak(out), 1000);
    EXPECT_EQ(m.VoiceCount(), 1u) << "the shot has ended, the fire goes on";
    m.Mix(out.data(), out.size());
    EXPECT_GT(Peak(out), 100) << "the loop wraps";
    m.Stop(fire);
    EXPECT_EQ(m.VoiceCount(), 0u);
    // The buffer still holds the fire's sound, so a peak of 0 shows that Mix writes silence when
    // no voice is left.
    m.Mix(out.data(), out.size());
    EXPECT_EQ(Peak(out), 0);
}

TEST(MixerTest, GainScalesAndManyVoicesStayInRange) {
    Mixer quiet, loud;
    std::vector<std::int16_t> a(2000), b(2000);
    quiet.Play(Effect::Blast, 0.1f);
    for (int i = 0; i < 40; ++i) loud.Play(Effect::Blast, 1.0f);
    EXPECT_LE(loud.VoiceCount(), 24u) << "voices are capped";
    quiet.Mix(a.data(), a.size());
    loud.Mix(b.data(), b.size());
    EXPECT_LT(Peak(a), Peak(b));
    EXPECT_LE(Peak(b), 32767);
}

}  // namespace
