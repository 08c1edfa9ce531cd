#pragma once
// Draws the frame's 2D layer with Dear ImGui: the game's UI (from UiLayout), the F1 frame-time
// readout and the pause screen. Text uses DejaVu Sans when the system has it (fonts-dejavu-core),
// else ImGui's built-in font. Sprite pictures come from one atlas texture, tinted by the
// image's colour. Made and destroyed with the SDL window's GL context current; in between,
// Build needs no context and Render the context wherever it is current.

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

// The 2D layer's triangles for one frame: made where the frame is laid out, drawn later,
// possibly on another thread, while the next frame is being laid out.
class UiFrame {
  public:
    UiFrame();
    ~UiFrame();
    UiFrame(UiFrame&&) noexcept;
    UiFrame& operator=(UiFrame&&) noexcept;

  private:
    friend class UiRenderer;
    struct Lists;
    std::unique_ptr<Lists> lists_;
};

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
    // Lays out the game UI, then the readout when `stats` is given, then the pause screen when
    // `paused`, into `out`; returns what the pause screen's buttons asked for. Touches no GL.
    PauseChoice Build(const std::vector<UiCommand>& ui, int width, int height,
                      const StatsLine* stats, bool paused, UiFrame& out);
    // Draws a built frame into the bound framebuffer; the only part that needs the GL context.
    void Render(const UiFrame& frame);

    // Where the pause screen's button for `choice` was drawn in the last frame (drawable pixels,
    // origin top-left); nothing when the pause screen did not show it.
    std::optional<ScreenRect> PauseButtonRect(PauseChoice choice) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
