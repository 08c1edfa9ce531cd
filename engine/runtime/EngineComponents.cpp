/*
 * Registers the engine's own component types with the ComponentRegistry, as a step of each boot.
 * Physics and navigation register theirs through functions of their own, while the animation,
 * camera, UI and mesh types are listed here.
 */
#include "engine/runtime/EngineComponents.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/OutlineEffect.h"
#include "engine/camera/Outlined.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace engine {

namespace {
// Animation, cameras, UI and meshes.
void RegisterPresentationComponents() {
    // The list is written out by hand, so a new type of these groups needs its own line.
    ComponentRegistry::Register<Animator>();
    ComponentRegistry::Register<Camera>();
    ComponentRegistry::Register<VirtualCamera>();
    ComponentRegistry::Register<CameraNoise>();
    ComponentRegistry::Register<CameraBrain>();
    ComponentRegistry::Register<OutlineEffect>();
    ComponentRegistry::Register<Outlined>();
    ComponentRegistry::Register<Canvas>();
    ComponentRegistry::Register<RectTransform>();
    ComponentRegistry::Register<CanvasGroup>();
    ComponentRegistry::Register<Image>();
    ComponentRegistry::Register<Text>();
    ComponentRegistry::Register<Button>();
    ComponentRegistry::Register<MeshRenderer>();
    ComponentRegistry::Register<ParticleEffect>();
}
}  // namespace

// Each service registers its data-file component types here.
void RegisterEngineComponents() {
    // Runs again on every reboot, and the teardown in Engine does not empty the registry, so these
    // calls must bear repetition.
    RegisterPhysicsComponents();
    RegisterNavComponents();
    RegisterPresentationComponents();
}

}  // namespace engine
