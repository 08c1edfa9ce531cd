#pragma once
// Draws the frame's 2D layer with Dear ImGui: the game's UI (from UiLayout), the F1 frame-time
// readout and the pause screen. Text uses DejaVu Sans when the system has it (fonts-dejavu-core),
// else ImGui's built-in font. Sprite pictures come from one atlas texture, tinted by the
// image's colour. Needs the SDL window and its current GL context.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/UiLayout.h"

struct SDL_Window;
union SDL_Event;

namespace engine::render {

struct StatsLine {
    double frameMs = 0, medianMs = 0, p99Ms = 0;
    int drawCalls = 0;
    std::size_t triangles = 0, objects = 0, culled = 0;
};

enum class PauseChoice { None, Resume, Quit };

class UiRenderer {
  public:
    UiRenderer(SDL_Window* window, void* glContext, SpriteAtlas sprites);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // The sprites the UI layout looks names up in.
    SpriteAtlas& sprites();

    // Feeds a window event to the pause screen's widgets.
    void ProcessEvent(const SDL_Event& event);
    // Draws the game UI, then the readout when `stats` is given, then the pause screen when
    // `paused`; returns what the pause screen's buttons asked for.
    PauseChoice Draw(const std::vector<UiCommand>& ui, int width, int height,
                     const StatsLine* stats, bool paused);

    // Where the pause screen's button for `choice` was drawn in the last frame (drawable pixels,
    // origin top-left); nothing when the pause screen did not show it.
    std::optional<ScreenRect> PauseButtonRect(PauseChoice choice) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
