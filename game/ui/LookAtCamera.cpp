#include "game/ui/LookAtCamera.h"

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Brakvale {

void LookAtCamera::OnEnable() {
    cam = engine::HandleTo(engine::Camera::main());
    if (!cam)
        engine::Log::Warning("LookAtCamera on " + gameObject().name +
                             ": the scene has no main camera");
}

void LookAtCamera::LateUpdate() {
    engine::Camera* camera = cam.Get();
    if (!camera) return;  // the scene has no camera, or it has gone: nothing to face
    engine::Transform& t = transform();
    engine::Vec3 p = t.position();
    t.LookAt(p + camera->transform().forward(), engine::Vec3::Up());
}

}  // namespace Brakvale
