#include "engine/anim/BodyPose.h"

#include "engine/assets/Assets.h"
#include "engine/assets/DataError.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/scene/GameObject.h"

namespace engine {

BodyPose::Bone* BodyPose::Find(GameObject& body, const std::string& path) {
    for (auto& b : bones_)
        if (b.path == path) return &b;
    GameObject* go = path == "." ? &body : body.Find(path);
    if (!go) return nullptr;
    Bone b;
    b.path = path;
    b.transform = HandleTo(&go->transform());
    b.parent = go->transform().parent();
    b.restPosition = go->transform().localPosition();
    b.restRotation = go->transform().localRotation();
    if (auto* mesh = go->GetComponent<MeshRenderer>())
        b.height = mesh->size.y * go->transform().localScale().y;
    bones_.push_back(b);
    return &bones_.back();
}

void BodyPose::Apply(GameObject& body, const AnimationClip* clip, const std::string& clipFile,
                     float time) {
    for (auto& b : bones_) b.posed = false;
    if (clip) {
        for (std::size_t i = 0; i < clip->tracks.size(); ++i) {
            const ClipTrack& track = clip->tracks[i];
            auto fail = [&](const std::string& field, const std::string& path) {
                throw DataError(Assets::FullPath(clipFile),
                                "$.tracks[" + std::to_string(i) + "]." + field,
                                "\"" + body.name + "\" has no child \"" + path + "\"");
            };
            Vec3 pivot{};
            float unit = 1.0f;
            bool hasPivot = !track.pivot.empty();
            if (hasPivot) {
                Bone* p = Find(body, track.pivot);
                if (!p) fail("pivot", track.pivot);
                pivot = p->restPosition + p->restRotation * Vec3{0, track.pivotAt * p->height, 0};
                if (p->height > 0) unit = p->height;
            }
            Vec3 euler, offset;
            track.Sample(time, euler, offset);
            Quat turn = Quat::Euler(euler);
            for (std::size_t k = 0; k < track.bones.size(); ++k) {
                Bone* b = Find(body, track.bones[k]);
                if (!b && track.optional) continue;
                if (!b) fail("bones[" + std::to_string(k) + "]", track.bones[k]);
                Transform* t = b->transform.Get();
                if (!t || t->parent() != b->parent) continue;
                Vec3 centre = hasPivot ? pivot : b->restPosition;
                t->SetLocalPosition(centre + turn * (b->restPosition - centre) + offset * unit);
                t->SetLocalRotation(turn * b->restRotation);
                b->posed = true;
            }
        }
    }
    for (auto& b : bones_) {
        if (b.posed) continue;
        Transform* t = b.transform.Get();
        if (!t || t->parent() != b.parent) continue;
        t->SetLocalPosition(b.restPosition);
        t->SetLocalRotation(b.restRotation);
    }
}

}  // namespace engine
