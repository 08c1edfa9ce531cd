/*
 * Runs tweens and sequences as nodes of one pool, named by index and generation so that a handle
 * to a freed slot finds nothing. Tick visits the nodes without a parent: Advance uses up the delay
 * and moves the clock, GotoLocal turns the position into a cycle and a local time, then applies
 * the eased value or walks a sequence's items down to their own nodes, and Complete calls back and
 * frees. Callbacks may kill, create or append tweens midway, which is why code after a callback
 * looks its node up again by generation.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/log/Guard.h"
#include "engine/log/Log.h"
#include "engine/scene/Component.h"

namespace engine {

// Maps progress 0..1 to eased progress. The Back and Elastic curves leave that range on the way,
// so setters can receive values beyond the start or the end.
float Evaluate(Ease e, float t) {
    using std::cos;
    using std::pow;
    using std::sin;
    constexpr float pi = std::numbers::pi_v<float>;
    // c1 sets how far the Back curves overshoot. c3 is c1 + 1 so that InBack ends exactly on
    // target: at t = 1 it gives c3 - c1 = 1.
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    // Four parabolas of the same steepness, each shifted to its own low point (0.75, 0.9375,
    // 0.984375 after the first). They meet at height 1: at x = 1 the last gives 7.5625 * (0.125 /
    // 2.75)^2 + 0.984375 = 0.015625 + 0.984375.
    auto outBounce = [](float x) {
        const float n1 = 7.5625f, d1 = 2.75f;
        if (x < 1 / d1) return n1 * x * x;
        if (x < 2 / d1) {
            x -= 1.5f / d1;
            return n1 * x * x + 0.75f;
        }
        if (x < 2.5f / d1) {
            x -= 2.25f / d1;
            return n1 * x * x + 0.9375f;
        }
        x -= 2.625f / d1;
        return n1 * x * x + 0.984375f;
    };
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - cos(t * pi / 2);
        case Ease::OutSine:
            return sin(t * pi / 2);
        case Ease::InOutSine:
            return -(cos(pi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The second half is the first one turned around, and both give 0.5 in the middle; t =
            // 0.75 gives 1 - 0.5^2 / 2 = 0.875.
            return t < 0.5f ? 2 * t * t : 1 - pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - pow(1 - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * t * t * t * t : 1 - pow(-2 * t + 2, 4.0f) / 2;
        case Ease::InExpo:
            // The formula alone would start at 2^-10, about 0.001, so the exact end is returned
            // instead; the other Expo curves do likewise.
            return t <= 0 ? 0 : pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return t >= 1 ? 1 : 1 - pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5f ? pow(2.0f, 20 * t - 10) / 2 : (2 - pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1 + c3 * pow(t - 1, 3.0f) + c1 * pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InElastic:
            if (t <= 0 || t >= 1) return t;
            return -pow(2.0f, 10 * t - 10) * sin((t * 10 - 10.75f) * (2 * pi / 3));
        case Ease::OutElastic:
            // Without this the curve would end near 1.0005 and leave the value slightly off its
            // goal.
            if (t <= 0 || t >= 1) return t;
            return pow(2.0f, -10 * t) * sin((t * 10 - 0.75f) * (2 * pi / 3)) + 1;
        case Ease::InBounce:
            // The In form is the Out form played backwards and upside down.
            return 1 - outBounce(1 - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
        case Ease::Flash:
            // Holds the start value for the whole duration and jumps at the end.
            return t >= 1 ? 1 : 0;
    }
    return t;
}

namespace {

// Slack for comparing times summed in float, so that a step landing a hair short of an end still
// counts as reaching it.
constexpr float kEps = 1e-5f;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// One entry of a sequence. The child is held by index and generation, so one that was killed on
// its own is simply skipped.
struct Item {
    float at = 0;
    std::uint32_t node = kNone;  // a tween, or kNone for a callback
    std::uint32_t generation = 0;
    std::function<void()> callback;
    bool fired = false;
};

struct Node {
    // Grows each time the slot is freed and survives its reuse, which makes older handles and
    // items stale.
    std::uint32_t generation = 1;
    bool alive = false;
    bool isSequence = false;
    Ease ease = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    float delay = 0;
    bool speedBased = false;
    bool relative = false;
    bool hasTarget = false;
    std::weak_ptr<const Component> componentTarget;
    std::weak_ptr<const void> target;
    // Address for KillTarget to compare; it is not dereferenced.
    const void* targetRaw = nullptr;
    std::function<void()> onComplete;
    // Shared, so that a callback killing its own tween runs on with its captures intact.
    std::shared_ptr<const std::function<void()>> onUpdate;
    // The node sits out the Tick with this number: the running one if it was made in a callback,
    // else the next one.
    std::uint64_t bornTick = 0;
    std::uint32_t parent = kNone;

    bool started = false;
    bool completed = false;
    float delayElapsed = 0;
    // Time since the delay ended, summed over all loops.
    float position = 0;
    // For sequences: the number of cycles already played to their end.
    int lastCycle = 0;

    // Value tweens: begin() reads the start value and returns the distance (for speed).
    std::function<float(bool relative)> begin;
    // Shared for the same reason as onUpdate: a setter may kill its own tween.
    std::shared_ptr<const std::function<void(float)>> apply;
    // Seconds, or units per second when speedBased; Start works out `duration` from it.
    float durationOrSpeed = 0;
    float duration = 0;  // one cycle

    // Sequences.
    std::vector<Item> items;
    // Start of the tween last inserted, where Join puts the next one.
    float lastStart = 0;
};

struct TweenState {
    // A deque, because adding at its end leaves existing nodes where they are: references to a
    // node stay valid when a callback makes new tweens.
    std::deque<Node> nodes;
    std::vector<std::uint32_t> freeList;
    int tweenCapacity = 200, sequenceCapacity = 50;
    int activeTweens = 0, activeSequences = 0;
    bool warned = false;
    std::uint64_t tick = 0;
    bool halted = false;
};

TweenState& S() {
    static TweenState s;
    return s;
}

Node* Get(std::uint32_t index, std::uint32_t gen) {
    auto& s = S();
    if (index >= s.nodes.size()) return nullptr;
    Node& n = s.nodes[index];
    return n.alive && n.generation == gen ? &n : nullptr;
}

std::uint32_t Alloc(bool sequence) {
    auto& s = S();
    std::uint32_t i;
    if (!s.freeList.empty()) {
        i = s.freeList.back();
        s.freeList.pop_back();
    } else {
        i = static_cast<std::uint32_t>(s.nodes.size());
        s.nodes.emplace_back();
    }
    Node& n = s.nodes[i];
    std::uint32_t gen = n.generation;
    // Wipes what the previous user left but keeps the generation, so its handles don't come alive
    // again.
    n = Node{};
    n.generation = gen;
    n.alive = true;
    n.isSequence = sequence;
    n.bornTick = s.tick;
    int& count = sequence ? s.activeSequences : s.activeTweens;
    int& cap = sequence ? s.sequenceCapacity : s.tweenCapacity;
    // The capacities only count, they don't refuse: with a capacity of 200, the 201st tween warns
    // once and raises it to 400.
    if (++count > cap) {
        if (!s.warned) {
            Log::Warning("tweens: more than " + std::to_string(cap) +
                         (sequence ? " sequences" : " tweens") + " at once; capacity raised");
            s.warned = true;
        }
        cap *= 2;
    }
    return i;
}

void Free(std::uint32_t i) {
    auto& s = S();
    Node& n = s.nodes[i];
    if (!n.alive) return;
    // Taken out first, so that the sequence is already dead and its handles stale when its
    // children are freed below.
    std::vector<Item> items = std::move(n.items);
    n.alive = false;
    ++n.generation;
    (n.isSequence ? s.activeSequences : s.activeTweens)--;
    n.begin = nullptr;
    n.apply = nullptr;
    n.onComplete = nullptr;
    n.onUpdate = nullptr;
    n.target.reset();
    n.componentTarget.reset();
    s.freeList.push_back(i);
    for (auto& it : items)
        if (it.node != kNone && Get(it.node, it.generation)) Free(it.node);
}

// A component can be destroyed while something still holds its memory, so an unexpired pointer
// isn't enough and the component is asked as well. A tween without a target never counts as gone.
bool TargetGone(const Node& n) {
    if (!n.hasTarget) return false;
    if (n.target.expired()) return true;
    if (auto c = n.componentTarget.lock()) return IsDestroyedObject(*c);
    return false;
}

// The error line's name of a tween: its target component when it has one.
std::string Where(std::uint32_t i) {
    const Node& n = S().nodes[i];
    std::string what = n.isSequence ? "tween sequence" : "tween";
    if (auto c = n.componentTarget.lock()) what += " of " + Describe(*c);
    return what;
}

float CycleDuration(std::uint32_t i);

// All loops together: three loops of 0.5 give 1.5, endless ones infinity.
float TotalDuration(std::uint32_t i) {
    Node& n = S().nodes[i];
    float d = CycleDuration(i);
    if (n.loops < 0) return std::numeric_limits<float>::infinity();
    return d * static_cast<float>(std::max(n.loops, 1));
}

// A sequence's length is worked out anew from its items, since they can be added or killed at any
// time. It is the latest end: items of 1 s at 0 and 0.5 s at 1 give 1.5.
float CycleDuration(std::uint32_t i) {
    Node& n = S().nodes[i];
    if (!n.isSequence) return n.duration;
    float d = 0;
    for (auto& it : n.items) {
        float end = it.at;
        if (it.node != kNone && Get(it.node, it.generation)) end += TotalDuration(it.node);
        d = std::max(d, end);
    }
    return d;
}

// Reads the start value at the first move and not at creation, so a delayed or appended tween sets
// out from where the value is by then. A speed of 5 over a distance of 10 gives 2 s; a speed of 0
// or less gives an instant tween.
void Start(std::uint32_t i) {
    Node& n = S().nodes[i];
    if (n.started) return;
    n.started = true;
    if (!n.isSequence && n.begin) {
        float dist = n.begin(n.relative);
        Node& m = S().nodes[i];
        m.duration = m.speedBased ? (m.durationOrSpeed > 0 ? dist / m.durationOrSpeed : 0)
                                  : m.durationOrSpeed;
    }
}

void GotoLocal(std::uint32_t i, float p);

// Applies one cycle-local position of a sequence.
void SequenceCycle(std::uint32_t i, float local) {
    // Items may be appended by callbacks: index loop, re-fetch the node each time. A callback
    // may kill the sequence and make a new one in the same slot: check the generation.
    const std::uint32_t gen = S().nodes[i].generation;
    for (std::size_t k = 0; k < S().nodes[i].items.size(); ++k) {
        // A copy, because a callback that appends to this sequence may reallocate the list.
        Item it = S().nodes[i].items[k];
        // Skips instead of stopping: Insert accepts any time, so the items aren't sorted.
        if (local + kEps < it.at) continue;
        if (it.node == kNone) {
            if (!it.fired) {
                // Marked before the call, so a callback that moves this sequence again can't set
                // itself off twice.
                S().nodes[i].items[k].fired = true;
                if (it.callback) it.callback();
                if (!Get(i, gen)) return;
            }
        } else if (Get(it.node, it.generation)) {
            // The child gets its own time: with the sequence at 1.75, a child placed at 1.5 goes
            // to 0.25. A child past its end is set to its end value again on each pass, and later
            // items in the list then write over it.
            GotoLocal(it.node, local - it.at);
            if (!Get(i, gen)) return;
        }
    }
}

// Makes the items ready for the next cycle: callbacks fire again, and children read their start
// value and complete anew.
void ResetSequenceCycle(std::uint32_t i) {
    for (auto& it : S().nodes[i].items) {
        it.fired = false;
        if (Node* c = Get(it.node, it.generation)) {
            c->started = false;
            c->completed = false;
        }
    }
}

// Moves a node to position p (loops included, delay excluded); fires child completions.
void GotoLocal(std::uint32_t i, float p) {
    Node* n = &S().nodes[i];
    if (TargetGone(*n)) return;
    const std::uint32_t gen = n->generation;
    Start(i);
    n = &S().nodes[i];
    float d = CycleDuration(i);
    float total = TotalDuration(i);
    bool finished = p + kEps >= total;
    // A step past the end is cut back, so the last value applied is the exact end.
    if (finished) p = total;
    int cycle = 0;
    float local = 0;
    // A cycle without length would divide by zero; it goes straight to the end of its last loop.
    if (d <= kEps) {
        cycle = std::max(n->loops, 1) - 1;
        local = d;
    } else if (finished) {
        // Dividing would give one cycle too many: 1.5 s into three loops of 0.5 gives 3, while the
        // last cycle is number 2.
        cycle = std::max(n->loops, 1) - 1;
        local = d;
    } else {
        // At 1.2 with cycles of 0.5 this is cycle 2, and 0.2 into it.
        cycle = static_cast<int>(std::floor(p / d));
        local = p - static_cast<float>(cycle) * d;
    }
    if (n->isSequence) {
        // A long step may cross several cycles. Each one is played to its end first, so that its
        // callbacks and completions aren't lost.
        while (n->lastCycle < cycle) {
            SequenceCycle(i, d);
            if (!Get(i, gen)) return;
            ResetSequenceCycle(i);
            S().nodes[i].lastCycle++;
            n = &S().nodes[i];
        }
        SequenceCycle(i, local);
        if (!Get(i, gen)) return;
    } else {
        float t = d <= kEps ? 1.0f : local / d;
        // Odd cycles run backwards, so a yoyo tween with two loops ends on its start value.
        // Turning t around before the ease makes the way back retrace the way out.
        if (n->loopType == LoopType::Yoyo && (cycle % 2) == 1) t = 1 - t;
        // The local pointer keeps the function alive while it runs, even if the setter frees the
        // tween.
        if (auto apply = n->apply) (*apply)(Evaluate(n->ease, t));
        if (!Get(i, gen)) return;
    }
    n = &S().nodes[i];
    if (auto cb = n->onUpdate) (*cb)();
    n = Get(i, gen);
    if (!n) return;
    if (finished && !n->completed && n->parent != kNone) {
        // A child of a sequence completes once; the sequence frees it.
        n->completed = true;
        if (n->onComplete) {
            // Copied, because the callback may kill this child and with it the stored function.
            auto cb = n->onComplete;
            cb();
        }
    }
}

// Ends a node that has no parent. The callback runs before the node is freed, so its handle is
// still active inside; if the callback kills the tween, nothing is left to free.
void Complete(std::uint32_t i) {
    Node& n = S().nodes[i];
    auto cb = n.onComplete;
    std::uint32_t gen = n.generation;
    n.completed = true;
    if (cb) cb();
    if (Get(i, gen)) Free(i);
}

void Advance(std::uint32_t i, float dt) {
    Node* n = &S().nodes[i];
    if (n->delayElapsed + kEps < n->delay) {
        n->delayElapsed += dt;
        if (n->delayElapsed + kEps < n->delay) return;
        // What is left of the step after the delay goes to the tween: with a delay of 0.5, 0.4 of
        // it elapsed and a step of 0.2, the tween moves by 0.1.
        dt = n->delayElapsed - n->delay;
        n->delayElapsed = n->delay;
    }
    std::uint32_t gen = n->generation;
    n->position += dt;
    float p = n->position;
    // Started before the length is asked for, because a speed-based tween has its real duration
    // only after Start.
    Start(i);
    float total = TotalDuration(i);
    GotoLocal(i, p);
    if (!Get(i, gen)) return;
    if (p + kEps >= total) Complete(i);
}

TweenRef Make(std::function<float(bool)> begin, std::function<void(float)> apply, float duration) {
    std::uint32_t i = Alloc(false);
    Node& n = S().nodes[i];
    n.begin = std::move(begin);
    if (apply) n.apply = std::make_shared<const std::function<void(float)>>(std::move(apply));
    n.durationOrSpeed = duration;
    n.duration = duration;
    return TweenRef::FromRaw(i, n.generation);
}

// Builds the two type-free functions a node stores. They share one Span: begin fills in the start
// value, and apply interpolates between the ends. The distance returned by begin matters only to
// speed-based tweens.
template <class V, class Lerp, class Dist>
TweenRef MakeTyped(std::function<V()> get, std::function<void(V)> set, V end, float duration,
                   Lerp lerp, Dist dist) {
    struct Span {
        V from{}, to{};
    };
    auto span = std::make_shared<Span>();
    span->to = end;
    auto begin = [get, span, dist](bool relative) {
        span->from = get();
        // Colours and rotations have no sum: relative applies to the others only.
        if constexpr (requires(V a) { a + a; }) {
            if (relative) span->to = span->from + span->to;
        } else {
            (void)relative;
        }
        return dist(span->from, span->to);
    };
    auto apply = [set, span, lerp](float t) { set(lerp(span->from, span->to, t)); };
    return Make(begin, apply, duration);
}

}  // namespace

// ---- TweenRef ----

#define TWEEN_NODE_OR_RETURN(ref)                   \
    Node* n = Get((ref).index_, (ref).generation_); \
    if (!n) return ref

// Like the setters below, does nothing on a handle whose tween has ended and still returns it, so
// a chain of calls can go on.
TweenRef& TweenRef::SetEase(Ease e) {
    TWEEN_NODE_OR_RETURN(*this);
    n->ease = e;
    return *this;
}
TweenRef& TweenRef::SetLoops(int loops, LoopType type) {
    TWEEN_NODE_OR_RETURN(*this);
    // Any negative count means endless and is stored as -1; 0 becomes 1.
    n->loops = loops < 0 ? -1 : std::max(loops, 1);
    n->loopType = type;
    return *this;
}
TweenRef& TweenRef::SetDelay(float s) {
    TWEEN_NODE_OR_RETURN(*this);
    n->delay = std::max(s, 0.0f);
    return *this;
}
TweenRef& TweenRef::SetSpeedBased(bool on) {
    TWEEN_NODE_OR_RETURN(*this);
    n->speedBased = on;
    return *this;
}
TweenRef& TweenRef::SetRelative(bool on) {
    TWEEN_NODE_OR_RETURN(*this);
    n->relative = on;
    return *this;
}
TweenRef& TweenRef::SetTarget(std::weak_ptr<const void> target) {
    TWEEN_NODE_OR_RETURN(*this);
    // Set even if the target has already expired; the tween then counts as gone and is dropped
    // without completing.
    n->hasTarget = true;
    n->targetRaw = target.lock().get();
    n->target = std::move(target);
    return *this;
}

TweenRef& TweenRef::SetTarget(const Component& target) {
    // Two weak pointers to the same component: this one tells when its memory goes, the typed one
    // lets TargetGone ask whether it was destroyed.
    SetTarget(std::weak_ptr<const void>(target.weak_from_this()));
    TWEEN_NODE_OR_RETURN(*this);
    n->componentTarget = target.weak_from_this();
    return *this;
}
TweenRef& TweenRef::OnComplete(std::function<void()> cb) {
    TWEEN_NODE_OR_RETURN(*this);
    n->onComplete = std::move(cb);
    return *this;
}
TweenRef& TweenRef::OnUpdate(std::function<void()> cb) {
    TWEEN_NODE_OR_RETURN(*this);
    // An empty function is stored as null, so testing the pointer is enough before the call.
    n->onUpdate = cb ? std::make_shared<const std::function<void()>>(std::move(cb)) : nullptr;
    return *this;
}

TweenRef& TweenRef::Insert(float at, TweenRef tween) {
    TWEEN_NODE_OR_RETURN(*this);
    Node* c = Get(tween.index_, tween.generation_);
    // Refuses a handle that isn't a sequence, an ended tween, one that already has a parent, and
    // the sequence itself. The sequence is left unchanged.
    if (!n->isSequence || !c || c->parent != kNone || tween == *this) return *this;
    // From here on Tick passes the tween by and the sequence moves it.
    c->parent = index_;
    Item it;
    it.at = at;
    it.node = tween.index_;
    it.generation = tween.generation_;
    n = Get(index_, generation_);
    n->items.push_back(std::move(it));
    n->lastStart = at;
    return *this;
}
TweenRef& TweenRef::Append(TweenRef tween) {
    TWEEN_NODE_OR_RETURN(*this);
    // Starts at the present end of the sequence, which is the latest end among its items and not
    // necessarily that of the last one added.
    return Insert(CycleDuration(index_), tween);
}
TweenRef& TweenRef::Join(TweenRef tween) {
    TWEEN_NODE_OR_RETURN(*this);
    // After appending A (1 s) and B, a joined C starts at 1 together with B. Callbacks don't move
    // this time, but intervals do.
    float at = n->lastStart;
    Insert(at, tween);
    return *this;
}
TweenRef& TweenRef::AppendInterval(float seconds) {
    TWEEN_NODE_OR_RETURN(*this);
    // Checked before the gap is made, or a refused gap would run as a tween of its own.
    if (!n->isSequence) return *this;
    // An empty tween holds the time.
    TweenRef gap = Make([](bool) { return 0.0f; }, nullptr, std::max(seconds, 0.0f));
    return Append(gap);
}
TweenRef& TweenRef::AppendCallback(std::function<void()> cb) {
    TWEEN_NODE_OR_RETURN(*this);
    if (!n->isSequence) return *this;
    Item it;
    // A callback takes no time: a tween appended next starts at the same moment.
    it.at = CycleDuration(index_);
    it.callback = std::move(cb);
    n = Get(index_, generation_);
    n->items.push_back(std::move(it));
    return *this;
}

void TweenRef::Kill(bool complete) {
    Node* n = Get(index_, generation_);
    if (!n) return;
    if (n->parent != kNone) {
        // A child is killed on its own: the sequence skips it from now on.
        Free(index_);
        return;
    }
    if (complete) {
        float total = TotalDuration(index_);
        // An endless tween has no end to go to, so the length of one cycle is used.
        if (std::isinf(total)) total = CycleDuration(index_);
        GotoLocal(index_, total);
        // Moving to the end ran setters and callbacks, which may already have killed the tween.
        if (Get(index_, generation_)) Complete(index_);
        return;
    }
    Free(index_);
}

bool TweenRef::IsActive() const {
    return Get(index_, generation_) != nullptr;
}

float TweenRef::Duration() const {
    // One cycle, without loops or delay; 0 for an ended tween.
    return Get(index_, generation_) ? CycleDuration(index_) : 0.0f;
}

// ---- Tweens ----

void Tweens::Init() {
    auto& s = S();
    s.tweenCapacity = 200;
    s.sequenceCapacity = 50;
    s.warned = false;
}

void Tweens::SetCapacity(int tweens, int sequences) {
    auto& s = S();
    // At least 1, because Alloc raises a capacity by doubling and zero would stay zero.
    s.tweenCapacity = std::max(tweens, 1);
    s.sequenceCapacity = std::max(sequences, 1);
    s.warned = false;
}

int Tweens::TweenCapacity() {
    return S().tweenCapacity;
}
int Tweens::SequenceCapacity() {
    return S().sequenceCapacity;
}

TweenRef Tweens::To(std::function<float()> g, std::function<void(float)> s, float end, float d) {
    return MakeTyped<float>(
        std::move(g), std::move(s), end, d,
        [](float a, float b, float t) { return a + (b - a) * t; },
        [](float a, float b) { return std::abs(b - a); });
}

TweenRef Tweens::To(std::function<int()> g, std::function<void(int)> s, int end, float d) {
    return MakeTyped<int>(
        std::move(g), std::move(s), end, d,
        [](int a, int b, float t) {
            // Rounds to the nearest whole number, so from 0 to 10 an eased progress of 0.26 gives
            // 3.
            return static_cast<int>(
                std::lround(static_cast<float>(a) + static_cast<float>(b - a) * t));
        },
        [](int a, int b) { return static_cast<float>(std::abs(b - a)); });
}

TweenRef Tweens::To(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float d) {
    return MakeTyped<Vec3>(
        std::move(g), std::move(s), end, d, [](Vec3 a, Vec3 b, float t) { return a + (b - a) * t; },
        [](Vec3 a, Vec3 b) { return Distance(a, b); });
}

TweenRef Tweens::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float d) {
    // Colours use a fixed distance of 1, so a speed counts whole fades per second: speed 2 takes
    // 0.5 s whatever the colours.
    return MakeTyped<Color>(
        std::move(g), std::move(s), end, d, [](Color a, Color b, float t) { return Lerp(a, b, t); },
        [](Color, Color) { return 1.0f; });
}

TweenRef Tweens::To(std::function<Quat()> g, std::function<void(Quat)> s, Quat end, float d) {
    // The distance is the angle between the two rotations, so a speed is a rate of turning.
    return MakeTyped<Quat>(
        std::move(g), std::move(s), end, d, [](Quat a, Quat b, float t) { return Slerp(a, b, t); },
        [](Quat a, Quat b) { return Angle(a, b); });
}

TweenRef Tweens::Sequence() {
    std::uint32_t i = Alloc(true);
    return TweenRef::FromRaw(i, S().nodes[i].generation);
}

int Tweens::KillTarget(const void* target, bool complete) {
    int killed = 0;
    auto& s = S();
    for (std::uint32_t i = 0; i < s.nodes.size(); ++i) {
        Node& n = s.nodes[i];
        // Only nodes without a parent are matched; a child with this target is left to its
        // sequence.
        if (n.alive && n.parent == kNone && n.hasTarget && n.targetRaw == target) {
            TweenRef::FromRaw(i, n.generation).Kill(complete);
            ++killed;
        }
    }
    return killed;
}

int Tweens::ActiveCount() {
    return S().activeTweens;
}
int Tweens::ActiveSequenceCount() {
    return S().activeSequences;
}

void Tweens::Tick(float dt) {
    auto& s = S();
    // Fixed before the loop: slots added by callbacks wait for a later tick, and bornTick holds
    // back new tweens in reused slots.
    std::uint32_t count = static_cast<std::uint32_t>(s.nodes.size());
    for (std::uint32_t i = 0; i < count && !s.halted; ++i) {
        Node& n = s.nodes[i];
        if (!n.alive || n.parent != kNone || n.bornTick == s.tick) continue;
        if (TargetGone(n)) {
            Free(i);  // silently: no completion
            continue;
        }
        // A callback (or getter, setter) that throws ends its tween, without completion.
        const std::uint32_t gen = n.generation;
        if (!Guarded([&] { return Where(i); }, [&] { Advance(i, dt); }) && Get(i, gen)) Free(i);
    }
    ++s.tick;
}

void Tweens::Halt() {
    S().halted = true;
}

// Frees everything without calling any completion. The slots and their generations stay, so
// handles from before the reload remain stale.
void Tweens::Clear() {
    auto& s = S();
    s.halted = false;
    for (std::uint32_t i = 0; i < s.nodes.size(); ++i)
        if (s.nodes[i].alive) Free(i);
}

}  // namespace engine
