#pragma once
// The tween service: values driven from a start to an end over time (or at a speed), with
// eases (default: out-quad), loops (count or endless; restart or yoyo), a start delay,
// completion callbacks and kill without completion. Sequences chain tweens, intervals and
// callbacks. A tween bound to a target (SetTarget; every helper binds through TweenBinder.h)
// dies silently once the target is destroyed. Tweens advance once per frame after the routines.
//
//   Tweens::To([&]{ return v; }, [&](float x){ v = x; }, 10.0f, 2.0f).SetEase(Ease::Linear);
//   auto seq = Tweens::Sequence();
//   seq.Append(MoveTo(t, {0, 0, 5}, 1.0f)).AppendInterval(0.5f).AppendCallback([]{ ... });

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace engine {

class Component;

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
};

enum class LoopType { Restart, Yoyo };

float Evaluate(Ease ease, float t);

// Handle to a tween or a sequence; stale once the tween is killed or completed.
class TweenRef {
  public:
    TweenRef() = default;

    TweenRef& SetEase(Ease ease);
    // loops: total number of cycles; -1 for endless.
    TweenRef& SetLoops(int loops, LoopType type = LoopType::Restart);
    TweenRef& SetDelay(float seconds);
    // The duration given was a speed in units per second.
    TweenRef& SetSpeedBased(bool on = true);
    TweenRef& SetRelative(bool on = true);
    TweenRef& SetTarget(std::weak_ptr<const void> target);
    // Bound to a scene component: the tween dies once the engine destroys it, even while some
    // code still holds it.
    TweenRef& SetTarget(const Component& target);
    TweenRef& OnComplete(std::function<void()> callback);
    TweenRef& OnUpdate(std::function<void()> callback);

    // Sequences only. A speed-based tween's length is known only when it starts, so append
    // nothing after one; put it last or give it a duration.
    TweenRef& Append(TweenRef tween);
    TweenRef& Join(TweenRef tween);
    TweenRef& Insert(float atPosition, TweenRef tween);
    TweenRef& AppendInterval(float seconds);
    TweenRef& AppendCallback(std::function<void()> callback);

    // Ends the tween; with complete it jumps to its end and runs its completion callback.
    void Kill(bool complete = false);
    bool IsActive() const;
    float Duration() const;  // one cycle, seconds (after speed conversion at start)
    explicit operator bool() const { return IsActive(); }
    bool operator==(const TweenRef&) const = default;

    // Engine use.
    static TweenRef FromRaw(std::uint32_t index, std::uint32_t generation) {
        return TweenRef(index, generation);
    }

  private:
    TweenRef(std::uint32_t index, std::uint32_t generation)
        : index_(index), generation_(generation) {}
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

class Tweens {
  public:
    // Default settings; a capacity of 200 tweens and 50 sequences.
    static void Init();
    // Storage reserved for this many; more may run, at the cost of growing the pool.
    static void SetCapacity(int tweens, int sequences);
    static int TweenCapacity();
    static int SequenceCapacity();

    static TweenRef To(std::function<float()> get, std::function<void(float)> set, float end,
                       float duration);
    static TweenRef To(std::function<int()> get, std::function<void(int)> set, int end,
                       float duration);
    static TweenRef To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end,
                       float duration);
    static TweenRef To(std::function<Color()> get, std::function<void(Color)> set, Color end,
                       float duration);
    // Rotations go the shortest way.
    static TweenRef To(std::function<Quat()> get, std::function<void(Quat)> set, Quat end,
                       float duration);
    static TweenRef Sequence();

    // Kills every tween bound to `target`; returns how many.
    static int KillTarget(const void* target, bool complete = false);
    static int ActiveCount();
    static int ActiveSequenceCount();

    // Engine use. Halt: no tween advances until Clear (a scene reload has been asked for).
    static void Tick(float dt);
    static void Halt();
    static void Clear();
};

}  // namespace engine
