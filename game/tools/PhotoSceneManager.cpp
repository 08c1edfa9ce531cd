/*
 * Polls key D every frame and leaves naming and saving to TakeScreenshot.
 */
#include "game/tools/PhotoSceneManager.h"

#include "engine/input/Input.h"
#include "game/tools/Screenshot.h"

namespace Brakvale {

void PhotoSceneManager::Update() {
    if (engine::Input::GetKeyDown(engine::Key::D)) TakeScreenshot();
}

}  // namespace Brakvale
