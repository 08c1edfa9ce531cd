#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UI.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameData.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyModel.h"
#include "game/enemies/EnemyPartTarget.h"
#include "game/enemies/EnemyView.h"
#include "game/hero/Hero.h"
#include "game/hero/HeroView.h"
#include "game/level/Building.h"
#include "game/level/Dynamite.h"
#include "game/level/GasBallon.h"
#include "game/level/Level.h"
#include "game/neutrals/Neutral.h"
#include "game/neutrals/NeutralView.h"
#include "game/ui/UIManager.h"

namespace app {

using Brakvale::EnemyType;
using Brakvale::GameData;
using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kEdge = 40.0f;  // the hand keeps this far from the screen's edges
// Priorities of the kinds of target.
constexpr float kCarrier = 100, kStriker = 94, kEater = 98, kBoss = 85, kBurner = 80;
constexpr float kExplosive = 68, kPerEnemyNearExplosive = 7, kStick = 12;
// Spread of where the eye settles on a target: a base and a growth with distance (units).
constexpr float kAimSpreadNear = 0.07f, kAimSpreadPerUnit = 0.0065f;
// Held on a target this long without a shot, the eye looks again.
constexpr double kNoShotSeconds = 1.6;

float Deg(float rad) {
    return rad * 180.0f / kPi;
}

// The point a collider is centred on.
Vec3 CenterOf(const engine::Collider& c) {
    return c.transform().TransformPoint(c.center);
}

bool Live(const engine::Collider* c) {
    return c && c->enabled() && c->gameObject().activeInHierarchy();
}

bool IsUnder(const engine::Transform* t, const engine::Transform& root) {
    for (; t; t = t->parent())
        if (t == &root) return true;
    return false;
}

// Yaw and pitch (degrees; positive pitch looks down) of a direction.
void Angles(Vec3 d, float& yaw, float& pitch) {
    yaw = Deg(std::atan2(d.x, d.z));
    float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    pitch = len > 0 ? Deg(std::asin(std::clamp(-d.y / len, -1.f, 1.f))) : 0;
}

Brakvale::UIManager* SearchUI() {
    for (auto& root : engine::SceneManager::Instance().Roots())
        if (auto* ui = root->GetComponent<Brakvale::UIManager>()) return ui;
    return nullptr;
}

// Whether the eye sees `point` (in view, nothing solid before it but `owner`'s own parts).
bool Sees(const engine::Camera& cam, Vec3 point, const engine::Transform* owner) {
    Vec3 s = cam.WorldToScreenPoint(point);
    if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > engine::Input::ScreenWidth() ||
        s.y > engine::Input::ScreenHeight())
        return false;
    Vec3 eye = cam.transform().position();
    Vec3 d = point - eye;
    float dist = d.Length();
    if (dist < 1e-3f) return true;
    // Only what stands nearer than `cut` can hide the point, so the ray stops a little past it
    // (the margin covers the rounding of where the walk enters a shape's box): the nearest hit
    // before `cut` is the one the whole ray would find.
    const float cut = dist - 0.3f;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(eye, d / dist, hit, cut + 1e-3f + 1e-4f * dist,
                                  engine::kAllLayers, engine::QueryTriggerInteraction::Ignore))
        return true;
    if (hit.distance >= cut) return true;
    return owner && hit.collider && IsUnder(&hit.collider->transform(), *owner);
}

}  // namespace

Autoplay::Autoplay(std::uint64_t seed) : rng_(seed) {}

engine::InputFrame Autoplay::Poll(double now) {
    engine::InputFrame f;
    f.x = x_;
    f.y = y_;
    if (!PlayResultScreens(now, f)) {
        if (!PlayIsOn()) {
            if (held_) Release(now, f);
        } else {
            Look(now);
            // The shot's kick shows as the scope shaking: the eye finds its mark again.
            bool shaking = Shaking();
            if (shaking && !wasShaking_) {
                engageAt_ = std::max(engageAt_, now + Uniform(0.25f, 0.5f));
                redrawAim_ = true;
                lastShotAt_ = now;
                missStreak_ = 0;
            }
            wasShaking_ = shaking;
            auto target = ChooseTarget(now);
            if (target) {
                Aim(now, *target, f);
            } else if (held_ && now - pressedAt_ > 0.6) {
                Release(now, f);
                gripAgainAt_ = now + Uniform(0.2f, 0.4f);
                targetId_ = nullptr;
            }
        }
    }
    f.pointerHeld = held_;
    f.x = x_;
    f.y = y_;
    return f;
}

bool Autoplay::Shaking() const {
    auto& hero = GameData::Instance().CurHero();
    auto* view = hero ? hero->View() : nullptr;
    auto* cam = view ? view->fireCam.Get() : nullptr;
    auto* noise = cam ? cam->GetComponent<engine::CameraNoise>() : nullptr;
    return noise && noise->amplitudeGain > 0;
}

Brakvale::UIManager* Autoplay::FindUI() const {
    // The screens' manager lives as long as its scene; a reload makes a new one.
    if (auto* ui = ui_.Get()) return ui;
    auto* ui = SearchUI();
    ui_ = engine::HandleTo(ui);
    return ui;
}

bool Autoplay::PlayIsOn() const {
    auto* ui = FindUI();
    auto& data = GameData::Instance();
    if (!ui || !data.CurHero() || !data.CurHero()->View() || !data.AllEnemies()) return false;
    auto* main = ui->_mainScreen.Get();
    return main && main->gameObject().activeInHierarchy() && main->canvasGroup &&
           main->canvasGroup->alpha > 0.9f;
}

bool Autoplay::PlayResultScreens(double now, engine::InputFrame& f) {
    auto* ui = FindUI();
    engine::Button* button = nullptr;
    const void* screen = nullptr;
    float alpha = 0;
    if (ui) {
        if (auto* win = ui->_winScreen.Get(); win && win->gameObject().activeInHierarchy()) {
            screen = win;
            button = win->continueButton.Get();
            alpha = win->canvasGroup ? win->canvasGroup->alpha : 1.f;
        } else if (auto* lose = ui->_loseScreen.Get();
                   lose && lose->gameObject().activeInHierarchy()) {
            screen = lose;
            button = lose->tryAgainButton.Get();
            alpha = lose->canvasGroup ? lose->canvasGroup->alpha : 1.f;
        }
    }
    if (!screen) {
        screenUp_ = nullptr;
        pressingButton_ = false;
        return false;
    }
    if (screen != screenUp_) {
        screenUp_ = screen;
        screenSince_ = -1;
        pressingButton_ = false;
        if (held_) Release(now, f);
        return true;
    }
    if (alpha < 0.99f) return true;
    if (screenSince_ < 0) screenSince_ = now + Uniform(0.f, 0.5f);
    if (!button || now - screenSince_ < kScreenWaitSeconds) return true;
    auto* rect = button->GetComponent<engine::RectTransform>();
    if (!rect) return true;
    Vec3 c = rect->screenRect().center();
    if (pressingButton_) {
        // Let go over the button: that is the click.
        x_ = c.x;
        y_ = c.y;
        Release(now, f);
        pressingButton_ = false;
        screenSince_ = now + 1.0;  // if the click did nothing, try again a moment later
    } else if (!held_) {
        Press(now, c.x, c.y, f);
        pressingButton_ = true;
    }
    return true;
}

void Autoplay::Look(double now) {
    auto& data = GameData::Instance();
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    // The eye takes the whole view in a few times a second; in between it follows only the
    // enemy it is engaged on, and the others stay where it last saw them.
    const bool glance = now >= nextGlanceAt_;
    if (glance) nextGlanceAt_ = now + kGlanceSeconds;
    for (const auto& e : *data.AllEnemies()) {
        if (!glance && e.get() != targetId_) continue;
        auto* view = e->View().Get();
        if (!view || e->dead) continue;
        auto* model = view->model.Get();
        Vec3 body = view->col ? CenterOf(*view->col) : view->transform().position();
        Vec3 head = body;
        bool headShows = false;
        if (model) {
            for (const auto& part : model->parts) {
                if (part && part->partType == Brakvale::EnemyPartType::head &&
                    Live(part->col.Get())) {
                    head = CenterOf(*part->col);
                    headShows = Sees(*cam, head, &view->transform());
                    break;
                }
            }
        }
        // A head in sight is enough to know the enemy is there.
        if (!headShows && !Sees(*cam, body, &view->transform())) continue;
        Seen& s = seen_[e.get()];
        if (s.noticedAt < 0) {
            // Far from the sight it takes longer to catch the eye.
            float off = 0;
            Vec3 sp = cam->WorldToScreenPoint(body);
            off = std::hypot(sp.x - engine::Input::ScreenWidth() * 0.5f,
                             sp.y - engine::Input::ScreenHeight() * 0.5f) /
                  static_cast<float>(engine::Input::ScreenWidth());
            s.noticedAt = now + Uniform(kNoticeMinSeconds, kNoticeMaxSeconds) +
                          kNoticePerScreen * std::min(off, 1.f);
        }
        s.body = body;
        s.head = head;
        s.headShows = headShows;
        s.at = now;
    }
    if (!glance) return;
    // The dead and the long unseen are forgotten.
    for (auto it = seen_.begin(); it != seen_.end();) {
        bool known = now - it->second.at <= kMemorySeconds;
        if (known) {
            known = false;
            for (const auto& e : *data.AllEnemies())
                if (e.get() == it->first && !e->dead) known = true;
        }
        it = known ? std::next(it) : seen_.erase(it);
    }
    std::erase_if(explosiveSights_,
                  [&](const auto& entry) { return now - entry.second.at > kMemorySeconds; });
    std::erase_if(explosiveColliders_, [](const auto& entry) { return !entry.second; });
}

bool Autoplay::SeesExplosive(const engine::Camera& cam, const void* id, Vec3 at, double now) {
    // Judged at a glance, like everything the eye is not following.
    auto& sight = explosiveSights_[id];
    if (now - sight.at >= kGlanceSeconds) {
        sight.at = now;
        sight.shows = Sees(cam, at, nullptr);
    }
    return sight.shows;
}

std::optional<Autoplay::Target> Autoplay::ChooseTarget(double now) {
    auto& data = GameData::Instance();
    // Kept from frame to frame so that a frame allocates nothing.
    auto& people = people_;
    people.clear();
    if (data.AllNeutrals())
        for (const auto& n : *data.AllNeutrals())
            if (n->View() && !n->dead()) people.push_back(n->View()->transform().position());
    auto nearestPerson = [&](Vec3 p) { return NearestDistance(p, people); };

    std::optional<Target> best;
    auto offer = [&](Target t) {
        if (t.id == targetId_) t.priority += kStick;
        if (!best || t.priority > best->priority) best = t;
    };

    // Enemies seen lately, in the order they came.
    auto& known = known_;
    known.clear();
    // Where the enemies a blast would take stand (not the boss), by their place in `known`.
    reach_.Clear();
    reachIndex_.clear();
    for (const auto& e : *data.AllEnemies()) {
        auto it = e->dead ? seen_.end() : seen_.find(e.get());  // a fall is seen at once
        if (it != seen_.end() && now >= it->second.noticedAt) {
            known.push_back({e.get(), &it->second});
            reachIndex_.push_back(e->type == EnemyType::boss ? kNotInReach
                                                             : reach_.Add(it->second.body));
        }
    }
    for (auto [e, s] : known) {
        float p = 0;
        float near = nearestPerson(s->body);
        switch (e->type) {
            case EnemyType::normal:
                p = e->carrying && e->carryingNeutral ? kCarrier : 40 + 20 - std::min(near, 20.f);
                break;
            case EnemyType::withClub:
                p = e->carrying || near < 4 ? kStriker : 55 + 20 - std::min(near, 20.f);
                break;
            case EnemyType::boss:
                p = e->carrying ? kEater : kBoss;
                break;
            case EnemyType::fire: {
                bool atHouse = e->carrying;
                if (auto* b = e->targetBuilding.Get(); b && b->attackPosition)
                    atHouse =
                        atHouse || engine::Distance(s->body, b->attackPosition->position()) < 3.5f;
                p = atHouse ? kBurner : 50;
                break;
            }
        }
        offer({s->headShows ? s->head : s->body, p, e});
    }

    // Explosives with several enemies in reach.
    engine::Camera* cam = engine::Camera::main();
    // `carrier`: the place in `known` of the enemy holding it, if one does.
    auto explosive = [&](Vec3 at, const void* id, std::size_t carrier) {
        const bool carried = carrier < known.size();
        int count =
            (carried ? 1 : 0) + reach_.CountNear(at, carried ? reachIndex_[carrier] : kNotInReach);
        if (count >= 2 && cam && SeesExplosive(*cam, id, at, now))
            offer({at, kExplosive + kPerEnemyNearExplosive * static_cast<float>(count), id});
    };
    // A balloon needs two enemies in reach, a carried stick the carrier and one more.
    if (known.size() >= 2 && data.CurLevel() && data.CurLevel()->View()) {
        for (const auto& b : data.CurLevel()->View()->gasBalloons) {
            if (!b || b->exploed || !b->gameObject().activeInHierarchy()) continue;
            auto& col = explosiveColliders_[b.Get()];
            if (!col) col = engine::HandleTo(b->GetComponent<engine::Collider>());
            if (Live(col.Get())) explosive(CenterOf(*col), b.Get(), kNotInReach);
        }
    }
    for (std::size_t k = 0; k < known.size(); ++k) {
        if (known.size() < 2) break;
        const Brakvale::Enemy* e = known[k].first;
        auto* view = e->View().Get();
        auto* model = view ? view->model.Get() : nullptr;
        auto* stick = model ? model->dynamite.Get() : nullptr;
        if (!stick || stick->exploed || !stick->gameObject().activeInHierarchy()) continue;
        auto& col = explosiveColliders_[stick];
        if (!col) col = engine::HandleTo(stick->GetComponent<engine::Collider>());
        if (Live(col.Get())) explosive(CenterOf(*col), stick, k);
    }

    if (best && best->id != targetId_) {
        targetId_ = best->id;
        engageAt_ = now + Uniform(0.5f, 1.1f);
        redrawAim_ = true;
        flickDrawn_ = false;
        missStreak_ = 0;
        lastShotAt_ = now;
    }
    // No shot for a while although on target: the sight is beside it. Look again, closer, and
    // settle for the body after a few tries.
    if (best && held_ && now - std::max(lastShotAt_, engageAt_) > kNoShotSeconds) {
        lastShotAt_ = now;
        ++missStreak_;
        redrawAim_ = true;
    }
    if (best && missStreak_ >= 2) {
        for (auto [e, s] : known)
            if (e == best->id) best->point = s->body;
    }
    if (best && redrawAim_) {
        // Where on the target the eye settles: not dead centre, and the farther the target
        // (the smaller it looks), the wider the spread.
        redrawAim_ = false;
        float far = 0;
        if (auto& hero = data.CurHero(); hero && hero->View() && hero->View()->aimCross)
            far = engine::Distance(best->point, hero->View()->aimCross->position());
        float sd = (kAimSpreadNear + kAimSpreadPerUnit * far) *
                   std::pow(0.6f, static_cast<float>(std::min(missStreak_, 4)));
        aimOffset_ = {Normal(sd), Normal(sd), Normal(sd)};
    }
    if (best) best->point = best->point + aimOffset_;
    return best;
}

void Autoplay::Aim(double now, const Target& target, engine::InputFrame& f) {
    const float w = static_cast<float>(engine::Input::ScreenWidth());
    const float h = static_cast<float>(engine::Input::ScreenHeight());
    if (!held_) {
        if (now < gripAgainAt_ || now < engageAt_) return;
        float px = gripX_ * w, py = gripY_ * h;
        // Never on a button of the play screen.
        for (int tries = 0; tries < 8 && engine::UI::ButtonAt({px, py, 0}); ++tries) {
            px = Uniform(0.3f, 0.7f) * w;
            py = Uniform(0.3f, 0.7f) * h;
        }
        Press(now, px, py, f);
        breakAt_ = now + Uniform(7.f, 14.f);
        return;
    }
    if (now >= breakAt_) {  // lower the scope and look around
        Release(now, f);
        gripAgainAt_ = now + Uniform(0.4f, 0.9f);
        gripX_ = gripY_ = 0.5f;
        return;
    }
    if (now - pressedAt_ < kScopeSettleSeconds || now < engageAt_) return;

    auto* hero = GameData::Instance().CurHero()->View();
    if (!hero->aimCross || !hero->aimGlass) return;
    Vec3 origin = hero->aimCross->position();
    float yawNow, pitchNow, yawWant, pitchWant;
    Angles(hero->aimGlass->position() - origin, yawNow, pitchNow);
    Angles(target.point - origin, yawWant, pitchWant);
    float dYaw = std::remainder(yawWant - yawNow, 360.f);
    float dPitch = pitchWant - pitchNow;
    // The drag that would turn the sight onto the target: a full screen width turns it by 32
    // degrees, a full height tilts it by 64 (dragging up raises it).
    float dx = dYaw / Brakvale::Hero::kYawPerScreenWidth * w;
    float dy = -dPitch / Brakvale::Hero::kPitchPerScreenHeight * h;
    float dt = lastPoll_ < 0 ? 0.f : static_cast<float>(std::min(now - lastPoll_, 0.1));
    lastPoll_ = now;
    float sx = 0, sy = 0;
    Slip(now, dt, sx, sy, dx, dy);
    if (now < lapseUntil_) return;
    sx = (dx + sx) * 0.35f + Normal(kTremorPixels);
    sy = (dy + sy) * 0.35f + Normal(kTremorPixels);
    float len = std::hypot(sx, sy);
    if (len > kMaxStepPixels) {
        sx *= kMaxStepPixels / len;
        sy *= kMaxStepPixels / len;
    }
    float nx = x_ + sx, ny = y_ + sy;
    if (nx < kEdge || nx > w - kEdge || ny < kEdge || ny > h - kEdge) {
        // Out of room: lift and grip again where the drag has space.
        Release(now, f);
        gripAgainAt_ = now + Uniform(0.12f, 0.25f);
        gripX_ = dx > 0 ? Uniform(0.15f, 0.3f) : (dx < 0 ? Uniform(0.7f, 0.85f) : 0.5f);
        gripY_ = std::abs(dy) < 1 ? 0.5f : (dy > 0 ? Uniform(0.15f, 0.3f) : Uniform(0.7f, 0.85f));
        return;
    }
    x_ = nx;
    y_ = ny;
}

void Autoplay::Slip(double now, float dt, float& sx, float& sy, float dx, float dy) {
    // The first move onto a new target is a flick that lands a little off (over or short,
    // and aside), then the hand corrects over a moment.
    if (!flickDrawn_) {
        flickDrawn_ = true;
        flickAt_ = now;
        float dist = std::hypot(dx, dy);
        flickX_ = Normal(kFlickError) * dist + Normal(3.f);
        flickY_ = Normal(kFlickError) * dist + Normal(3.f);
    }
    float left = std::exp(-static_cast<float>((now - flickAt_) / kFlickSettleSeconds));
    sx = flickX_ * left;
    sy = flickY_ * left;
    if (now >= lapseUntil_ && Uniform(0.f, 1.f) < kLapsesPerSecond * dt)
        lapseUntil_ = now + Uniform(kLapseMinSeconds, kLapseMaxSeconds);
}

void Autoplay::Press(double now, float x, float y, engine::InputFrame& f) {
    x_ = x;
    y_ = y;
    held_ = true;
    pressedAt_ = now;
    f.pointerDown = true;
}

void Autoplay::Release(double now, engine::InputFrame& f) {
    held_ = false;
    releasedAt_ = now;
    f.pointerUp = true;
}

}  // namespace app
