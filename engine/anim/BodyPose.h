#pragma once
// Poses a body from an animation clip: finds the clip's bones under the body's object, keeps
// each bone's rest (bind) placement from the first time it is posed, and sets the bones'
// local placement from the clip at a time. Bones the clip does not move return to rest; a
// bone that has left its parent since (a part broken off) is left alone. A bone path the body
// does not have is a data error naming the clip, the track and the object (unless the track is
// optional).
//
// A clip's bones are looked up once per body, the first time the clip is applied to it (clips
// are read-only designer data); an optional bone the body lacks is looked for again only after
// some object has changed parent (Transform::HierarchyStamp), as one could then have arrived.
//
// A bone is set only when that changes something: not when a later track of the clip sets it
// anyway, nor when the track (or the rest) that set it last gives the same sample again and
// nobody has moved it since (Transform::ChangeCount). Most frames then write each moving bone
// once. Which track sets which bone, and which bones go to rest, is worked out once per clip
// and body, not every frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipSampler.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Transform.h"

namespace engine {

class GameObject;

class BodyPose {
  public:
    // Poses `body` with `clip` (null: everything at rest) at clip time 0..1. `clipFile` names
    // the clip in errors.
    void Apply(GameObject& body, const AnimationClip* clip, const std::string& clipFile,
               float time);

  private:
    struct Bone {
        std::string path;
        Handle<Transform> transform;
        Transform* raw = nullptr;     // read only while `transform` has not expired
        Transform* parent = nullptr;  // at bind time
        Vec3 restPosition;
        Quat restRotation;
        float height = 0;  // of its mesh along its own Y, scaled
        // Who set it last (a track's id, kRest, or kNobody) and the bone's ChangeCount just
        // after: while both hold, it still shows what that writer gave it.
        std::uint32_t writer = kNobody;
        std::uint64_t leftAt = 0;
    };
    static constexpr std::uint32_t kNobody = 0, kRest = 1;
    // One track's bones on this body, as indices into bones_: -1 for an optional bone the body
    // lacks. The pivot point and unit follow from the pivot bone's rest, so they are kept too.
    struct TrackBones {
        int pivot = -1;
        Vec3 pivotPoint{};
        float unit = 1.0f;
        std::vector<int> bones;
        std::uint32_t id = kNobody;  // unique on this body
        bool sampled = false;        // `euler` and `offset` hold its last sample on this body
        bool same = false;           // this Apply's sample is that last one again
        Vec3 euler{}, offset{};
    };
    // A bone and the track that sets it (the last one naming it), with the centre it turns
    // about and its rest position from there.
    struct Write {
        std::size_t bone = 0, track = 0;
        Vec3 centre{}, arm{};
    };
    struct ClipBones {
        const AnimationClip* clip = nullptr;
        std::uint64_t serial = 0;
        std::shared_ptr<ClipSampler> sampler;  // shared with the clip's other bodies
        std::vector<TrackBones> tracks;
        bool lacksBones = false;           // some optional bone was not found
        std::uint64_t hierarchyStamp = 0;  // when it was last looked for
        // In the order they are made: the tracks last first, each track's bones in order; then
        // the body's other bones, at rest. Made for `plannedFor` bones (bones_ grows when another
        // clip or a bone found late brings new ones).
        std::vector<Write> writes;
        std::vector<std::size_t> rests;
        std::size_t plannedFor = 0;
    };
    // Index into bones_ of the bone at `path` (found and added on first use), or -1.
    int Find(GameObject& body, const std::string& path);
    ClipBones& Bind(GameObject& body, const AnimationClip& clip, const std::string& clipFile);
    void Plan(ClipBones& bound) const;
    // The live transform of a bone still under the parent it had when bound, else null.
    static Transform* Posable(const Bone& b);

    // Sets a bone's local placement and remembers who did.
    static void Pose(Bone& b, Transform& t, Vec3 position, Quat rotation, std::uint32_t writer);
    // Back to rest, unless it still is.
    static void Rest(Bone& b);

    std::vector<Bone> bones_;
    std::vector<ClipBones> clips_;
    std::uint32_t nextTrackId_ = kRest + 1;
};

}  // namespace engine
