#pragma once
// The development screenshot shared by the game scene and the photo scene: the frame as the
// player sees it, saved as "screen<seconds since start>.png" in the capture folder.

#include <string>

namespace Brakvale {

// "screen12.345.png": seconds with three decimals, so two presses a frame apart differ.
std::string ScreenshotFileName(double secondsSinceStart);
// Saves the current frame; false when nothing was written (no renderer, or a write error,
// which the capture service logs).
bool TakeScreenshot();

}  // namespace Brakvale
