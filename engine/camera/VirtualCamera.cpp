/*
 * Works out where each virtual camera stands and which one is live, and adds procedural shake on
 * top. Enabling a camera stamps it with a growing serial and lists it, which is what the choice of
 * the live one reads. The followed pose is stored in the transform but the shaken one is only
 * returned, so shake does not build up from frame to frame.
 */
#include "engine/camera/VirtualCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
std::vector<VirtualCamera*>& LiveList() {
    static std::vector<VirtualCamera*> list;
    return list;
}
std::uint64_t& Serial() {
    static std::uint64_t s = 0;
    return s;
}
}  // namespace

void VirtualCamera::Reflect(Fields& f) {
    f.Field("priority", priority);
    f.Ref("follow", follow);
    f.Ref("lookAt", lookAt);
    f.Field("followOffset", followOffset);
    f.Field("fieldOfView", fieldOfView);
}

// With priorities 10, 10 and 5 and serials 1, 2 and 3, the second wins: priority decides first,
// then the later serial.
VirtualCamera* VirtualCamera::Live() {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : LiveList())
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->enabledSerial_ > best->enabledSerial_))
            best = v;
    return best;
}

const std::vector<VirtualCamera*>& VirtualCamera::All() {
    return LiveList();
}

CameraPose VirtualCamera::UpdatePose() {
    Transform& t = transform();
    // Position must be settled before the look direction, which is measured from the new place.
    if (Transform* f = follow.Get()) t.SetPosition(f->position() + followOffset);
    if (Transform* l = lookAt.Get()) {
        Vec3 dir = l->position() - t.position();
        // A target within a millionth of a unit gives no usable direction, so the old rotation
        // stays.
        if (dir.SqrLength() > 1e-12f) t.SetRotation(Quat::LookRotation(dir, Vec3::Up()));
    }
    return {t.position(), t.rotation(), fieldOfView};
}

CameraPose VirtualCamera::NoisyPose() {
    CameraPose p = UpdatePose();
    // Several live noises stack, each applied to the result of the one before.
    for (CameraNoise* n : gameObject().GetComponents<CameraNoise>())
        if (n->IsLive()) p = n->Apply(p);
    return p;
}

void VirtualCamera::OnEnable() {
    enabledSerial_ = ++Serial();
    LiveList().push_back(this);
}

void VirtualCamera::OnDisable() {
    std::erase(LiveList(), this);
}

void CameraNoise::Reflect(Fields& f) {
    f.Field("amplitudeGain", amplitudeGain);
    f.Field("frequencyGain", frequencyGain);
    f.Field("positionAmplitude", positionAmplitude);
    f.Field("rotationAmplitude", rotationAmplitude);
    f.Field("frequency", frequency);
}

void CameraNoise::Update() {
    // The gain scales each time step, not the total, so changing it alters the speed without a
    // jump in the offsets. Changing frequency rescales the whole elapsed clock and can jump.
    time_ += static_cast<double>(Time::deltaTime()) * frequencyGain;
}

void CameraNoise::Offsets(Vec3& position, Vec3& euler) const {
    // Three incommensurate sines per channel read as irregular shake; weights sum to 1.
    constexpr float kRatio[3] = {1.0f, 2.13f, 3.71f};
    constexpr float kWeight[3] = {0.5f, 0.3f, 0.2f};
    auto channel = [&](int c) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) {
            // Gives each channel its own phases, so the axes do not move in step: channel 0 gets
            // 0, 0.9 and 1.8, channel 1 gets 1.7, 3.5 and 5.3.
            double phase = 1.7 * c + 0.9 * k * (c + 1);
            sum +=
                kWeight[k] * std::sin(2 * std::numbers::pi * frequency * kRatio[k] * time_ + phase);
        }
        return static_cast<float>(sum) * amplitudeGain;
    };
    position = {channel(0) * positionAmplitude.x, channel(1) * positionAmplitude.y,
                channel(2) * positionAmplitude.z};
    euler = {channel(3) * rotationAmplitude.x, channel(4) * rotationAmplitude.y,
             channel(5) * rotationAmplitude.z};
}

CameraPose CameraNoise::Apply(const CameraPose& pose) const {
    if (amplitudeGain == 0.0f) return pose;
    Vec3 dp, de;
    Offsets(dp, de);
    // Rotating dp by the pose and multiplying the extra rotation on the right keep both offsets in
    // camera axes.
    return {pose.position + pose.rotation * dp, (pose.rotation * Quat::Euler(de)).Normalized(),
            pose.fieldOfView};
}

}  // namespace engine
