/*
 * Names a screenshot after the engine's clock and passes the name to the capture service.
 */
#include "game/tools/Screenshot.h"

#include <cstdio>

#include "engine/capture/Capture.h"
#include "engine/time/Time.h"

namespace Brakvale {

std::string ScreenshotFileName(double secondsSinceStart) {
    char seconds[32];
    // Rounds to milliseconds: 12.3456 gives "12.346".
    std::snprintf(seconds, sizeof seconds, "%.3f", secondsSinceStart);
    return std::string("screen") + seconds + ".png";
}

bool TakeScreenshot() {
    return engine::Capture::Screenshot(ScreenshotFileName(engine::Time::Now()));
}

}  // namespace Brakvale
