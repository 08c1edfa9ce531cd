/*
 * Runs the game's frames in a window and splits the work between two threads. BeginFrame plays
 * script lines, reads window events, sits out a pause and sets the time step; the engine's
 * renderer then calls DrawScene, and EndFrame adds sound and UI and submits the result. The main
 * thread fills a Frame record, and the drawing thread holds the GL context from the end of Open
 * until Shutdown. Present is where the two meet: it waits for the drawing thread to be idle before
 * exchanging counters and meshes. Shutdown undoes Open, bringing the context back first.
 */
#include "app/window/WindowedPresenter.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "app/RenderThread.h"
#include "app/RunReport.h"
#include "app/window/AudioOut.h"
#include "app/window/GameSounds.h"
#include "app/window/WindowInput.h"
#include "app/window/WindowScript.h"
#include "engine/camera/Camera.h"
#include "engine/camera/OutlineEffect.h"
#include "engine/capture/Capture.h"
#include "engine/log/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/FrameStats.h"
#include "engine/render/UiLayout.h"
#include "engine/render/gl/SceneRenderer.h"
#include "engine/render/gl/ScreenCapture.h"
#include "engine/render/gl/UiRenderer.h"
#include "engine/render/gl/Window.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/SpriteSheet.h"

namespace app {
namespace {

namespace render = engine::render;
using Clock = std::chrono::steady_clock;

// Real time steps are clamped so that a stall (a dragged window) does not jump the game.
constexpr double kMaxRealStep = 0.1;
// The readout's percentiles cover the latest 600 frames, 10 s at 60 Hz, so old stalls fade from
// them.
constexpr std::size_t kReadoutFrames = 600;

class WindowedPresenter final : public Presenter {
  public:
    ~WindowedPresenter() override { Shutdown(); }

    bool Open(const Options& o, std::string& error) override {
        offscreen_ = o.headless;
        render::WindowOptions wo;
        wo.width = o.screenWidth;
        wo.height = o.screenHeight;
        wo.fullscreen = o.fullscreen && !offscreen_;
        wo.hidden = offscreen_;
        wo.vsync = !offscreen_;
        window_ = render::Window::Open(wo, error);
        if (!window_) return false;
        try {
            scene_ = std::make_unique<render::SceneRenderer>();
            // Bad sprite data is a data error (DataError is a runtime_error).
            ui_ = std::make_unique<render::UiRenderer>(window_->sdl(), window_->glContext(),
                                                       render::SpriteAtlas(engine::LoadSprites()));
        } catch (const std::runtime_error& e) {
            error = e.what();
            // The window stays open here. Shutdown copes with the parts that were not made, and
            // the context is still current on this thread.
            return false;
        }
        capture_ = std::make_unique<render::ScreenCapture>();
        // This backend and the render stage below both refer to the presenter, so Shutdown has to
        // detach them before it goes.
        engine::Capture::SetBackend([this](const std::string& path, std::string& err) {
            return capture_->Request(path, err);
        });
        engine::Engine::SetRenderer(std::make_shared<RenderStage>(*this));
        // Offscreen runs are for pictures: silent, like every headless run.
        if (!o.mute && !offscreen_) {
            mixer_ = std::make_unique<engine::audio::Mixer>();
            audio_ = std::make_unique<AudioOut>(*mixer_);
            // GameSounds keeps a reference to the mixer and hooks itself in as play observer, so
            // it is made last, and just when there is output to hear.
            if (audio_->playing()) sounds_ = std::make_unique<GameSounds>(*mixer_);
        }
        FollowWindowSize();
        engine::Log::Info(std::string("render: ") +
                          reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
                          std::to_string(width_) + "x" + std::to_string(height_) +
                          (offscreen_ ? " offscreen" : ""));
        // From here on the context lives on the drawing thread.
        SDL_GL_MakeCurrent(window_->sdl(), nullptr);
        render::Window* w = window_.get();
        // A GL context can be current on one thread at a time, so it is released above before the
        // first callback claims it; the second callback gives it up again for Shutdown. The raw
        // pointer holds because Shutdown ends the thread before it destroys the window.
        drawing_ = std::make_unique<RenderThread>(
            [w] {
                if (SDL_GL_MakeCurrent(w->sdl(), w->glContext()) != 0)
                    throw std::runtime_error(std::string("cannot draw: ") + SDL_GetError());
            },
            [w] { SDL_GL_MakeCurrent(w->sdl(), nullptr); });
        last_ = Clock::now();
        return true;
    }

    std::shared_ptr<engine::InputSource> WrapInput(
        std::shared_ptr<engine::InputSource> inner) override {
        return std::make_shared<MergedInputSource>(std::move(inner), input_);
    }

    void PlayWindowLines(std::vector<ScriptEvent> lines) override {
        if (!lines.empty()) script_ = std::make_unique<WindowScript>(std::move(lines));
    }

    bool BeginFrame(double& dt) override {
        // The script comes before Pump so that the events it pushes are read in this same frame.
        PlayScript();
        if (!Pump()) return false;
        if (paused_ && !RunPauseScreen()) return false;
        auto now = Clock::now();
        double real = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        // The first span runs from Open to the first frame and says nothing about frame cost, so
        // it is left out.
        if (frames_++ > 0) stats_.Add(real * 1000.0);
        // A stall of 0.35 s moves the game by 0.1 s, though the statistics above still record 350
        // ms; the lower bound keeps the step above zero. Offscreen, the caller's step stands.
        if (!offscreen_) dt = std::clamp(real, 1e-4, kMaxRealStep);
        return true;
    }

    void EndFrame() override {
        if (sounds_) sounds_->Frame();
        // DrawUi comes before Present because it makes sure that there is a gathered frame to
        // submit.
        DrawUi(false);
        Present();
    }

    void Close(RunReport& report) override {
        // A run that ends within its first frame has no samples, and the report's fields are left
        // as they were.
        if (stats_.Count() > 0) {
            report.frameMsMedian = stats_.Median();
            report.frameMsP99 = stats_.Percentile(0.99);
        }
        Shutdown();
    }

  private:
    // The engine's render stage draws the scene; the UI layer follows after the frame.
    class RenderStage final : public engine::FrameRenderer {
      public:
        explicit RenderStage(WindowedPresenter& p) : p_(p) {}
        void Render(double) override { p_.DrawScene(); }

      private:
        WindowedPresenter& p_;
    };

    void Shutdown() {
        // A second call, such as the destructor's after Close, finds no window and returns.
        if (!window_) return;
        // The frame in hand is drawn and shown; then the context comes back here.
        if (drawing_) {
            drawing_.reset();
            // The renderers below are destroyed on this thread and need the context current to
            // free their GL objects.
            SDL_GL_MakeCurrent(window_->sdl(), window_->glContext());
        }
        engine::Engine::SetRenderer(nullptr);
        // Users go before what they use: the sounds and the output both refer to the mixer.
        sounds_.reset();
        audio_.reset();
        mixer_.reset();
        engine::Capture::SetBackend(nullptr);
        capture_.reset();  // waits for the PNGs
        ui_.reset();
        scene_.reset();
        window_.reset();
    }

    void FollowWindowSize() {
        width_ = std::max(1, window_->width());
        height_ = std::max(1, window_->height());
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_->sdl(), &ww, &wh);
        // Drawable pixels per window unit: 2560 over 1280 gives 2. A window width of 0 falls back
        // to 1 instead of dividing by zero.
        pixelScale_ = ww > 0 ? static_cast<float>(width_) / static_cast<float>(ww) : 1.0f;
        engine::Input::SetScreenSize(width_, height_);
    }

    // Window events; false when the window was closed.
    bool Pump() {
        bool open = true;
        window_->Pump([&](const SDL_Event& e) {
            // The UI sees each event first, paused or not, since the pause screen has buttons to
            // press.
            ui_->ProcessEvent(e);
            if (e.type == SDL_QUIT) open = false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                FollowWindowSize();
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                if (e.key.keysym.sym == SDLK_F1) showStats_ = !showStats_;
                if (e.key.keysym.sym == SDLK_ESCAPE) {
                    paused_ = !paused_;
                    // The Esc that toggles the pause goes no further; events after it in the same
                    // pump already follow the new `paused_`.
                    return;
                }
            }
            // Clicks on the pause screen must not reach the game as presses.
            if (!paused_) input_.OnEvent(e, height_, pixelScale_);
        });
        return open;
    }

    // Game time stands still: the last scene is drawn under the pause screen until the player
    // resumes (the button or Esc) or quits.
    bool RunPauseScreen() {
        const std::string at = " at game time " + std::to_string(engine::Time::Now()) + " s";
        engine::Log::Info("window: paused" + at);
        std::uint64_t frames = 0;
        while (paused_) {
            // Present gives the frame away, so each round gathers the standing scene anew.
            DrawScene();
            if (DrawUi(true) == render::PauseChoice::Quit) {
                engine::Log::Info("window: quit from the pause screen" + at);
                return false;
            }
            Present();
            ++frames;
            PlayScript();
            if (!Pump()) return false;
            // Offscreen nobody is there to press Resume, so one paused frame is shown and the run
            // goes on.
            if (offscreen_) paused_ = false;
        }
        engine::Log::Info("window: resumed" + at + " after " + std::to_string(frames) +
                          " paused frames");
        // The pause must not count as frame time: without this, BeginFrame would measure it as one
        // long step.
        last_ = Clock::now();
        return true;
    }

    void PlayScript() {
        if (!script_) return;
        WindowScript::Window w;
        w.sdl = window_->sdl();
        w.pixelScale = pixelScale_;
        w.paused = paused_;
        w.button = [this](const std::string& name) {
            return ui_->PauseButtonRect(name == "Quit" ? render::PauseChoice::Quit
                                                       : render::PauseChoice::Resume);
        };
        script_->Frame(engine::Time::Now(), w);
    }

    // What one frame draws, gathered on the main thread and drawn on the drawing thread.
    struct Frame {
        // The size is copied in, so a resize on the main thread does not touch a frame that is
        // being drawn.
        int width = 1, height = 1;
        bool camera = false;
        render::View view;
        render::DrawList list;
        std::vector<render::OutlineStyle> outlines;
        render::UiFrame ui;
        std::vector<render::ScreenCapture::Pending> shots;
    };

    // The engine's render stage: gathers the scene as it stands now.
    void DrawScene() {
        frame_ = std::make_shared<Frame>();
        frame_->width = width_;
        frame_->height = height_;
        engine::Camera* cam = engine::Camera::main();
        if (!cam) return;
        frame_->camera = true;
        frame_->view = render::View::FromCamera(*cam, width_, height_);
        frame_->list =
            render::CollectDrawList(engine::SceneManager::Instance(), frame_->view, meshes_);
        // A disabled effect still gets an entry, with thickness 0, so the list keeps one style per
        // component, in order.
        for (auto* effect : cam->gameObject().GetComponents<engine::OutlineEffect>())
            frame_->outlines.push_back(
                effect->enabled() ? render::OutlineStyle{effect->outlineThickness, effect->color}
                                  : render::OutlineStyle{0, effect->color});
    }

    // Hands the gathered frame to the drawing thread once it has shown the one before; the
    // main thread goes on with the next frame's tick while this one is drawn.
    void Present() {
        // Moving empties `frame_`, which is how DrawUi can tell next time whether a scene has been
        // gathered.
        std::shared_ptr<Frame> f = std::move(frame_);
        f->shots = capture_->TakePending();
        drawing_->Wait();
        // The drawing thread writes `drawn_`, but not between Wait and Submit, so this copy needs
        // no lock. The readout therefore runs behind: the UI of frame 10 shows the counters of
        // frame 8.
        counters_ = drawn_;
        // The drawing thread is idle until Submit: its copy of the meshes can catch up.
        scene_->meshes().CatchUp(meshes_);
        // The captured pointer keeps the frame alive until it is drawn, while the main thread
        // already fills another.
        drawing_->Submit([this, f] { Draw(*f); });
    }

    // On the drawing thread.
    void Draw(const Frame& f) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (f.camera) {
            drawn_ = scene_->Draw(f.list, f.view, f.outlines);
        } else {
            scene_->DrawEmpty(f.width, f.height);
            drawn_ = {};
        }
        ui_->Render(f.ui);
        // Read after the UI so that pictures include it, and before Swap, after which the back
        // buffer's content is undefined.
        capture_->Read(f.shots, f.width, f.height);
        window_->Swap();
    }

    render::PauseChoice DrawUi(bool paused) {
        // Covers a frame in which the render stage did not run.
        if (!frame_) DrawScene();
        render::UiPointer pointer;
        if (!paused) {
            const auto& f = engine::Input::Frame();
            pointer.over = true;
            pointer.x = f.x;
            pointer.y = f.y;
            pointer.held = f.pointerHeld;
        }
        auto ui = render::LayoutUi(engine::SceneManager::Instance(), pointer, &ui_->sprites());
        render::StatsLine line;
        if (showStats_) {
            line.frameMs = stats_.Last();
            line.medianMs = stats_.RecentPercentile(0.5, kReadoutFrames);
            line.p99Ms = stats_.RecentPercentile(0.99, kReadoutFrames);
            line.drawCalls = counters_.drawCalls;
            line.triangles = counters_.triangles;
            line.objects = counters_.objects;
            line.culled = counters_.culled;
        }
        render::PauseChoice choice =
            ui_->Build(ui, width_, height_, showStats_ ? &line : nullptr, paused, frame_->ui);
        // Resume takes effect after this frame: the pause loop still presents and pumps once
        // before it tests `paused_` again.
        if (choice == render::PauseChoice::Resume) paused_ = false;
        return choice;
    }

    bool offscreen_ = false;
    std::unique_ptr<render::Window> window_;
    std::unique_ptr<render::SceneRenderer> scene_;
    std::unique_ptr<render::UiRenderer> ui_;
    std::unique_ptr<render::ScreenCapture> capture_;
    std::unique_ptr<engine::audio::Mixer> mixer_;
    std::unique_ptr<AudioOut> audio_;
    std::unique_ptr<GameSounds> sounds_;
    WindowInput input_;
    std::unique_ptr<WindowScript> script_;
    render::FrameStats stats_;
    // The gathering's meshes; the renderer keeps a copy for the drawing thread.
    render::MeshLibrary meshes_;
    std::shared_ptr<Frame> frame_;  // being gathered
    std::unique_ptr<RenderThread> drawing_;
    render::FrameCounters drawn_;     // by the drawing thread, of the frame it drew last
    render::FrameCounters counters_;  // shown in the readout
    Clock::time_point last_;
    std::uint64_t frames_ = 0;
    int width_ = 1, height_ = 1;
    float pixelScale_ = 1;
    bool showStats_ = false;
    bool paused_ = false;
};

}  // namespace

std::unique_ptr<Presenter> MakeWindowedPresenter() {
    return std::make_unique<WindowedPresenter>();
}

}  // namespace app
