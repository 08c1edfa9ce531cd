#pragma once
// The Presenter of the windowed executable: an SDL window with the GL renderer, the UI layer,
// F1 frame-time readout, Esc pause screen, screenshots and sound. Offscreen runs (--headless
// --render) use a hidden window and keep the fixed time step.

#include <memory>

#include "app/Presenter.h"

namespace app {

std::unique_ptr<Presenter> MakeWindowedPresenter();

}  // namespace app
