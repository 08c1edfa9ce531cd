#pragma once
// Poses a body from an animation clip: finds the clip's bones under the body's object, keeps
// each bone's rest (bind) placement from the first time it is posed, and sets the bones'
// local placement from the clip at a time. Bones the clip does not move return to rest; a
// bone that has left its parent since (a part broken off) is left alone. A bone path the body
// does not have is a data error naming the clip, the track and the object (unless the track is
// optional).

#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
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
        Transform* parent = nullptr;  // at bind time
        Vec3 restPosition;
        Quat restRotation;
        float height = 0;  // of its mesh along its own Y, scaled
        bool posed = false;
    };
    Bone* Find(GameObject& body, const std::string& path);

    std::vector<Bone> bones_;
};

}  // namespace engine
