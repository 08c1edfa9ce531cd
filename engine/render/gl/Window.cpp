/*
 * Opens an SDL window with an OpenGL context and wraps its size, event queue and buffer swap. Open
 * works in steps, each of which can fail with a message, and leaves the new context current on the
 * calling thread. The destructor releases whatever was made so far, so it also cleans up after a
 * partly finished Open.
 */
#include "engine/render/gl/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/log/Log.h"
#include "engine/render/RasterThreads.h"

namespace engine::render {

std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string& error) {
    // A failure here returns before a Window exists, so the destructor does not quit a subsystem
    // that never started.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no video device: ") + SDL_GetError();
        return nullptr;
    }
    // These attributes have to be set before the window is created, as SDL takes them into account
    // there.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    // The constructor is private, which rules out make_unique. From here on, an early return
    // cleans up through the destructor.
    std::unique_ptr<Window> w(new Window);
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!w->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Needs a current context to ask. The version comes as major times ten plus minor, so 31 is
    // reported as 3.1.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 or newer is needed, the driver gives " +
                std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
    // Xvfb has no vertical sync; a failure here only means frames are not paced.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    // A software rasterizer has started its threads with the context.
    std::vector<ThreadPin> pins = SpreadRasterThreads();
    // Two threads pinned to cores 0 and 1 are logged with the list (0,1); with no pins nothing is
    // logged.
    if (!pins.empty()) {
        std::string line = "render: ";
        line += std::to_string(pins.size());
        line += " raster threads, one per core (";
        for (std::size_t i = 0; i < pins.size(); ++i) {
            if (i > 0) line += ',';
            line += std::to_string(pins[i].cpu);
        }
        line += ')';
        Log::Info(line);
    }
    return w;
}

Window::~Window() {
    // The context goes before its window, and both before the video subsystem.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::width() const {
    int w = 0, h = 0;
    // Asked anew on each call, so a resize shows at once; on high-density displays this can exceed
    // the size given to Open.
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::Pump(const std::function<void(const SDL_Event&)>& handler) {
    // Empties the queue in one call, handing over the events in order.
    SDL_Event e;
    while (SDL_PollEvent(&e)) handler(e);
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine::render
