#pragma once
// The autoplay player (--autoplay): plays through the same input path as a person, a pointer
// that goes down, moves and goes up on the screen, and nothing else.
//
// What it sees: what the screen shows through the main camera — positions of objects in view
// and not hidden behind houses, an enemy's body (its kind), whether it holds a townsperson,
// whether it carries a lit dynamite stick, the gas balloons still standing, the townspeople,
// the houses' attack spots, the scope's sight and the screens with their buttons. It remembers
// what it saw for a few seconds (it cannot see around the scope's edge). It looks the whole
// view over a few times a second and follows the enemy it is aiming at in between. It never
// reads the level's waves or anything to come.
//
// How it plays: it picks the most urgent target — an enemy carrying a townsperson, one about
// to strike, the boss, a fire enemy at a house, a balloon or dynamite among several enemies,
// else the enemy nearest a townsperson — and brings the sight onto it, the head when it shows,
// moving the pointer as a hand would: at most kMaxStepPixels per frame, with a little tremor,
// after a short reaction time. The weapon fires by itself once its cadence allows. When the
// hand runs out of screen it lifts and grips again; now and then it lowers the scope to look
// around. On the result screens it waits until the screen has faded in and a moment more, then
// presses and releases the button (continue after a win, try again after a loss).
//
// Seeded: its own random draws come from `seed`, so the same seed, data and flags replay.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "app/NearPoints.h"
#include "engine/input/Input.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Handle.h"

namespace Brakvale {
class Enemy;
class UIManager;
}  // namespace Brakvale
namespace engine {
class Camera;
class Collider;
}  // namespace engine

namespace app {

class Autoplay final : public engine::InputSource {
  public:
    static constexpr float kMaxStepPixels = 22.0f;      // fastest hand move per frame
    static constexpr float kTremorPixels = 1.2f;        // standard deviation per frame
    static constexpr double kScopeSettleSeconds = 0.3;  // the scope view after a press
    static constexpr double kMemorySeconds = 3.0;
    // The eye looks over the whole view this often; in between it follows only its target.
    static constexpr double kGlanceSeconds = 0.125;
    static constexpr double kScreenWaitSeconds = 1.0;  // on a faded-in result screen
    // Noticing: a new enemy is taken in after kNoticeSeconds (a range), longer the farther it
    // shows from the sight, up to kNoticePerScreen more for one a screen width away.
    static constexpr float kNoticeMinSeconds = 0.5f, kNoticeMaxSeconds = 1.3f;
    static constexpr float kNoticePerScreen = 2.0f;
    // A flick onto a new target lands beside it by about this share of the way, then settles.
    static constexpr float kFlickError = 0.18f;
    static constexpr double kFlickSettleSeconds = 0.3;
    // Lapses: a chance per second of looking away for a moment, the hand still.
    static constexpr float kLapsesPerSecond = 0.1f;
    static constexpr float kLapseMinSeconds = 0.6f, kLapseMaxSeconds = 1.8f;
    // Enemies nearer than this to a balloon or a stick are counted as taken by its blast (a
    // little inside the blast's five units).
    static constexpr float kBlastReach = 4.5f;

    explicit Autoplay(std::uint64_t seed);
    engine::InputFrame Poll(double timeAfterAdvance) override;

  private:
    struct Target {
        engine::Vec3 point;
        float priority = 0;
        const void* id = nullptr;  // the enemy or explosive aimed at
    };
    struct Seen {
        engine::Vec3 head, body;
        bool headShows = false;
        double at = -1;
        double noticedAt = -1;  // a new face needs a moment before the eye takes it in
    };

    // A human hand's slips: the flick beside a new target, the lapses.
    void Slip(double now, float dt, float& sx, float& sy, float dx, float dy);
    // Result screens: true while one is up (the hand belongs to it).
    bool PlayResultScreens(double now, engine::InputFrame& f);
    void Look(double now);
    std::optional<Target> ChooseTarget(double now);
    bool SeesExplosive(const engine::Camera& cam, const void* id, engine::Vec3 at, double now);
    void Aim(double now, const Target& target, engine::InputFrame& f);
    void Press(double now, float x, float y, engine::InputFrame& f);
    void Release(double now, engine::InputFrame& f);
    bool PlayIsOn() const;
    Brakvale::UIManager* FindUI() const;
    bool Shaking() const;
    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }
    float Normal(float sd) { return std::normal_distribution<float>(0.f, sd)(rng_); }

    std::mt19937_64 rng_;
    // The hand.
    bool held_ = false;
    float x_ = 640, y_ = 360;
    double pressedAt_ = -1, releasedAt_ = -1;
    double breakAt_ = 0;                 // next time to lower the scope for a look around
    double gripAgainAt_ = 0;             // no press before this
    float gripX_ = 0.5f, gripY_ = 0.5f;  // where to press next, as screen fractions
    // Targets.
    std::map<const Brakvale::Enemy*, Seen> seen_;
    struct ExplosiveSight {
        double at = -1e9;
        bool shows = false;
    };
    std::map<const void*, ExplosiveSight> explosiveSights_;  // balloons and sticks
    std::map<const void*, engine::Handle<engine::Collider>> explosiveColliders_;
    double nextGlanceAt_ = 0;
    // Scratch of ChooseTarget: the townspeople's positions, the enemies seen lately.
    std::vector<engine::Vec3> people_;
    std::vector<std::pair<const Brakvale::Enemy*, const Seen*>> known_;
    static constexpr std::size_t kNotInReach = static_cast<std::size_t>(-1);
    NearPoints reach_{kBlastReach};        // the bodies of known_ a blast would take
    std::vector<std::size_t> reachIndex_;  // by place in known_: the place in reach_
    const void* targetId_ = nullptr;
    double engageAt_ = 0;  // reaction time to a new target
    engine::Vec3 aimOffset_{};
    bool wasShaking_ = false;
    bool redrawAim_ = false;
    double lastShotAt_ = 0;
    int missStreak_ = 0;
    // Slips.
    bool flickDrawn_ = false;
    float flickX_ = 0, flickY_ = 0;  // pixels beside the target the flick lands
    double flickAt_ = 0;
    double lapseUntil_ = 0, lastPoll_ = -1;
    // Result screens.
    mutable engine::Handle<Brakvale::UIManager> ui_;
    const void* screenUp_ = nullptr;
    double screenSince_ = -1;
    bool pressingButton_ = false;
};

}  // namespace app
