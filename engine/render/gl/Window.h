#pragma once
// The SDL window with its OpenGL 3.3 core context (loaded through epoxy). A hidden window serves
// offscreen runs: under Xvfb it renders and reads back like a visible one.

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace engine::render {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool hidden = false;
    bool vsync = true;
    std::string title = "Brakvale";
};

class Window {
  public:
    // Null with `error` set when there is no display or no suitable GL context.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    void* glContext() const { return context_; }
    // The drawable size in pixels.
    int width() const;
    int height() const;
    void Pump(const std::function<void(const SDL_Event&)>& handler);
    void Swap();

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace engine::render
