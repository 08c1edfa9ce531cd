/*
 * Apply binds a clip to the body on first use, plans which track writes which bone, samples the
 * clip, then writes the bones that changed and rests the others. Bones are shared by the body's
 * clips through indices into bones_, which only grows, so indices stay valid while references may
 * not. Each bone remembers its last writer and change count, which is how needless writes are
 * skipped.
 */
#include "engine/anim/BodyPose.h"

#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/scene/GameObject.h"

namespace engine {

// The placement found at the first look-up becomes the bone's rest for every later clip, so it is
// captured before this class has moved the bone.
int BodyPose::Find(GameObject& body, const std::string& path) {
    for (std::size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].path == path) return static_cast<int>(i);
    GameObject* go = path == "." ? &body : body.Find(path);
    if (!go) return -1;
    Bone b;
    b.path = path;
    b.transform = HandleTo(&go->transform());
    b.raw = &go->transform();
    b.parent = go->transform().parent();
    b.restPosition = go->transform().localPosition();
    b.restRotation = go->transform().localRotation();
    if (auto* mesh = go->GetComponent<MeshRenderer>())
        b.height = mesh->size.y * go->transform().localScale().y;
    bones_.push_back(b);
    return static_cast<int>(bones_.size() - 1);
}

BodyPose::ClipBones& BodyPose::Bind(GameObject& body, const AnimationClip& clip,
                                    const std::string& clipFile) {
    for (auto& c : clips_) {
        if (c.clip != &clip || c.serial != clip.serial()) continue;
        if (c.lacksBones && c.hierarchyStamp != Transform::HierarchyStamp()) {
            c.hierarchyStamp = Transform::HierarchyStamp();
            c.lacksBones = false;
            for (std::size_t i = 0; i < c.tracks.size(); ++i)
                for (std::size_t k = 0; k < c.tracks[i].bones.size(); ++k) {
                    int& bone = c.tracks[i].bones[k];
                    if (bone < 0) bone = Find(body, clip.tracks[i].bones[k]);
                    if (bone < 0) c.lacksBones = true;
                }
            // The size check in Apply would miss a bone that another clip had already added to
            // bones_, as the count then stays the same; 0 forces a new plan.
            c.plannedFor = 0;  // (a bone found now has to be set)
        }
        return c;
    }
    // Built aside and stored only when complete, so a throw leaves no half-bound clip and the next
    // Apply tries again.
    ClipBones bound;
    bound.clip = &clip;
    bound.serial = clip.serial();
    bound.hierarchyStamp = Transform::HierarchyStamp();
    for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
        const ClipTrack& track = clip.tracks[i];
        auto fail = [&](const std::string& field, const std::string& path) {
            throw DataError(Assets::FullPath(clipFile),
                            "$.tracks[" + std::to_string(i) + "]." + field,
                            "\"" + body.name + "\" has no child \"" + path + "\"");
        };
        TrackBones t;
        t.id = nextTrackId_++;
        if (!track.pivot.empty()) {
            t.pivot = Find(body, track.pivot);
            if (t.pivot < 0) fail("pivot", track.pivot);
            const Bone& p = bones_[static_cast<std::size_t>(t.pivot)];
            // The offset runs along the pivot bone's own Y at rest: height 0.8 and pivotAt 0.5 put
            // the point 0.4 from its centre.
            t.pivotPoint = p.restPosition + p.restRotation * Vec3{0, track.pivotAt * p.height, 0};
            if (p.height > 0) t.unit = p.height;
        }
        for (std::size_t k = 0; k < track.bones.size(); ++k) {
            int bone = Find(body, track.bones[k]);
            if (bone < 0 && !track.optional)
                fail("bones[" + std::to_string(k) + "]", track.bones[k]);
            // The -1 is still stored below, keeping these indices in step with the track's paths
            // for the later retry.
            if (bone < 0) bound.lacksBones = true;
            t.bones.push_back(bone);
        }
        bound.tracks.push_back(std::move(t));
    }
    bound.sampler = ClipSampler::For(clip);
    // Apply indexes the samples by track number, so the two counts must agree.
    if (bound.sampler->trackCount() != clip.tracks.size())
        bound.sampler = std::make_shared<ClipSampler>(clip);  // (tracks edited after all)
    clips_.push_back(std::move(bound));
    return clips_.back();
}

Transform* BodyPose::Posable(const Bone& b) {
    // The handle is tested first because `raw` may dangle once it has expired.
    if (b.transform.Weak().expired() || b.raw->IsDestroyed()) return nullptr;
    return b.raw->parent() == b.parent ? b.raw : nullptr;
}

void BodyPose::Plan(ClipBones& bound) const {
    bound.writes.clear();
    bound.rests.clear();
    std::vector<bool> set(bones_.size(), false);
    // Going backwards, the first track to claim a bone is the last one naming it: if tracks 0 and
    // 2 both list it, only track 2 writes it.
    for (std::size_t i = bound.tracks.size(); i-- > 0;) {
        const TrackBones& tb = bound.tracks[i];
        for (int index : tb.bones) {
            if (index < 0 || set[static_cast<std::size_t>(index)]) continue;
            const auto bone = static_cast<std::size_t>(index);
            set[bone] = true;
            const Bone& b = bones_[bone];
            // Without a pivot the centre is the bone's own rest position, so the arm is zero and
            // turning does not shift it.
            const Vec3 centre = tb.pivot >= 0 ? tb.pivotPoint : b.restPosition;
            bound.writes.push_back({bone, i, centre, b.restPosition - centre});
        }
    }
    for (std::size_t bone = 0; bone < bones_.size(); ++bone)
        if (!set[bone]) bound.rests.push_back(bone);
    bound.plannedFor = bones_.size();
}

void BodyPose::Pose(Bone& b, Transform& t, Vec3 position, Quat rotation, std::uint32_t writer) {
    t.SetLocalPositionAndRotation(position, rotation);
    b.writer = writer;
    // Read after the write, so the bone's own posing is not mistaken for a move by someone else.
    b.leftAt = t.ChangeCount();
}

void BodyPose::Rest(Bone& b) {
    Transform* t = Posable(b);
    if (!t || (b.writer == kRest && b.leftAt == t->ChangeCount())) return;
    Pose(b, *t, b.restPosition, b.restRotation, kRest);
}

void BodyPose::Apply(GameObject& body, const AnimationClip* clip, const std::string& clipFile,
                     float time) {
    if (!clip) {
        for (auto& b : bones_) Rest(b);
        return;
    }
    ClipBones& bound = Bind(body, *clip, clipFile);
    if (bound.plannedFor != bones_.size()) Plan(bound);
    const auto& samples = bound.sampler->At(time);
    for (std::size_t i = 0; i < bound.tracks.size(); ++i) {
        TrackBones& tb = bound.tracks[i];
        const ClipSampler::TrackSample& sample = samples[i];
        // Worked out for each track before any bone is written, since several bones may share one
        // track's answer.
        tb.same =
            tb.sampled && SameBits(sample.euler, tb.euler) && SameBits(sample.offset, tb.offset);
        tb.sampled = true;
        tb.euler = sample.euler;
        tb.offset = sample.offset;
    }
    for (const Write& w : bound.writes) {
        Bone& b = bones_[w.bone];
        Transform* t = Posable(b);
        if (!t) continue;
        const TrackBones& tb = bound.tracks[w.track];
        // An equal sample is not enough: another clip, a rest or outside code may have moved the
        // bone since, and then it must be written again.
        if (tb.same && b.writer == tb.id && b.leftAt == t->ChangeCount()) continue;
        const Quat& turn = samples[w.track].Turn();
        // For rest height 1, centre 1.4 and arm -0.4 along Y, a half turn about X gives 1.8; an
        // offset of 0.04 with unit 0.8 adds 0.032. The turn multiplies from the left, so it acts
        // in the parent's axes.
        Pose(b, *t, w.centre + turn * w.arm + tb.offset * tb.unit, turn * b.restRotation, tb.id);
    }
    for (std::size_t bone : bound.rests) Rest(bones_[bone]);
}

}  // namespace engine
