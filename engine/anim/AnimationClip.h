#pragma once
// A pose clip: keyframes of local rotation and position for named child objects (bones) of a
// body, over a state's normalized time (0 = start, 1 = end; looping states wrap). A designer
// record in its own JSON file under data/anim, named by an animator state's `clip`:
//
//   {"tracks": [
//      {"bones": ["Body/ArmL", "Body/HandL"], "pivot": "Body/ArmL", "pivotAt": 0.5,
//       "keys": [{"time": 0, "rotation": [35, 0, 0]}, {"time": 0.5, "rotation": [-35, 0, 0]},
//                {"time": 1, "rotation": [35, 0, 0]}]},
//      {"bones": ["Body"], "keys": [{"time": 0, "position": [0, 0, 0]},
//                                   {"time": 0.5, "position": [0, 0.04, 0]}]}]}
//
// Bones are paths from the animator's object ("." is that object itself), so bodies with the
// same bone names share clips; an `optional` track skips the bones a body does not have (a
// club or a torch in the right hand).
// A key's rotation (Euler degrees) turns the bones, in their parent's axes, about the pivot:
// the point `pivotAt` × the pivot bone's mesh height above the pivot bone's centre (0.5: its
// top end, a shoulder or hip; no pivot: each bone's own centre). A key's position moves the
// bones by that offset × the pivot bone's mesh height (× 1 with no pivot or mesh), so a clip
// moves big and small bodies alike. Between keys values are interpolated linearly; before the
// first key and after the last they hold.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/scene/Fields.h"

namespace engine {

struct ClipKey {
    float time = 0;
    Vec3 rotation{};
    Vec3 position{};
    void Reflect(Fields& f) {
        f.Field("time", time);
        f.Field("rotation", rotation);
        f.Field("position", position);
    }
};

struct ClipTrack {
    std::vector<std::string> bones;
    std::string pivot;  // empty: each bone turns about its own centre
    float pivotAt = 0.5f;
    bool optional = false;
    std::vector<ClipKey> keys;
    void Reflect(Fields& f) {
        f.Field("bones", bones);
        f.Field("optional", optional);
        f.Field("pivot", pivot);
        f.Field("pivotAt", pivotAt);
        f.RecordList("keys", keys);
    }
    // Rotation (degrees) and position offset at a clip time in 0..1.
    void Sample(float time, Vec3& rotation, Vec3& position) const;
};

class AnimationClip {
  public:
    std::vector<ClipTrack> tracks;

    AnimationClip() : serial_(NextSerial()) {}
    AnimationClip(const AnimationClip& o) : tracks(o.tracks), serial_(NextSerial()) {}
    AnimationClip& operator=(const AnimationClip& o) {
        tracks = o.tracks;
        serial_ = NextSerial();
        return *this;
    }
    // Tells clips apart for the bodies that keep their bone look-ups: every clip made or
    // assigned gets a new one, so a clip built where another was freed is never taken for it.
    std::uint64_t serial() const { return serial_; }

    void Reflect(Fields& f) { f.RecordList("tracks", tracks); }

    // Empty when sound; otherwise "<JSON path>: <reason>" for the first fault.
    std::string Validate() const;
    // The clip time (0..1) of a state's normalized time.
    static float ClipTime(float normalizedTime, bool loop);

  private:
    static std::uint64_t NextSerial();
    std::uint64_t serial_;
};

}  // namespace engine
