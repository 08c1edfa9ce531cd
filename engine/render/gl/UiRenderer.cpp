/*
 * Turns the game's UI commands, the frame statistics and the pause screen into ImGui draw lists,
 * and draws them with the OpenGL backend. The constructor uploads the sprite page, loads the fonts
 * and starts both backends. Build then runs a whole ImGui frame and clones its output into a
 * UiFrame, which Render passes to the backend later. Because the clone shares no draw list with
 * ImGui, a frame can still be drawn while the next one is being built. The pause buttons'
 * rectangles are kept from the latest Build for PauseButtonRect.
 */
#include "engine/render/gl/UiRenderer.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/log/Log.h"

namespace engine::render {
namespace {

// Tried in order, and the first one present is used for all sizes, so the bold face wins when both
// are installed.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
// Glyphs are baked at these sizes; a label takes the nearest one at or above its size.
constexpr float kBakedSizes[] = {18.0f, 36.0f, 72.0f};

ImU32 ToImColor(const Color& c) {
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

}  // namespace

// Copies of ImGui's draw lists: ImGui reuses its own at the next NewFrame.
struct UiFrame::Lists {
    // Owns the cloned lists. The draw data points into this vector's storage, so the two are
    // cleared together; the blank draw data is not Valid, which makes Render skip the frame.
    std::vector<ImDrawList*> lists;
    ImDrawData data;
    ~Lists() { Clear(); }
    void Clear() {
        for (ImDrawList* l : lists) IM_DELETE(l);
        lists.clear();
        data = ImDrawData();
    }
};

// The special members are defined here because the unique_ptr can only delete Lists where its type
// is complete.
UiFrame::UiFrame() : lists_(std::make_unique<Lists>()) {}
UiFrame::~UiFrame() = default;
// Moving passes on the pointer, so the Lists object stays in place and its inner pointers hold. A
// moved-from frame has no Lists and must be assigned another frame before Build or Render gets it.
UiFrame::UiFrame(UiFrame&&) noexcept = default;
UiFrame& UiFrame::operator=(UiFrame&&) noexcept = default;

struct UiRenderer::Impl {
    SpriteAtlas sprites;
    GLuint spriteTexture = 0;
    std::optional<ScreenRect> resumeRect, quitRect;
    ImFont* fonts[3] = {};
    // Picks the smallest baked size that is not below the wanted one, since scaling down looks
    // better than scaling up: 18 takes the first, 20 the 36 one. Above 72 the largest is
    // stretched. With no font loaded from a file the entries are null and ImGui's current font is
    // used.
    ImFont* Font(float size) const {
        for (int i = 0; i < 3; ++i)
            if (fonts[i] && size <= kBakedSizes[i]) return fonts[i];
        return fonts[2] ? fonts[2] : ImGui::GetFont();
    }
};

UiRenderer::UiRenderer(SDL_Window* window, void* glContext, SpriteAtlas sprites)
    : impl_(std::make_unique<Impl>()) {
    impl_->sprites = std::move(sprites);
    const SpritePixels& page = impl_->sprites.Page();
    // With an empty page the texture stays 0, and Build then leaves out sprite commands.
    if (!page.rgba.empty()) {
        glGenTextures(1, &impl_->spriteTexture);
        glBindTexture(GL_TEXTURE_2D, impl_->spriteTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.width, page.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, page.rgba.data());
        // Only level 0 is uploaded, so the filter must not ask for mipmaps; the default one does,
        // and the texture would count as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 6.0f;
    std::string file;
    for (const char* f : kFontFiles)
        if (std::filesystem::is_regular_file(f)) {
            file = f;
            break;
        }
    if (file.empty()) {
        Log::Info(
            "render: DejaVu Sans not found (install fonts-dejavu-core); using the built-in font");
        io.Fonts->AddFontDefault();
    } else {
        for (int i = 0; i < 3; ++i)
            impl_->fonts[i] = io.Fonts->AddFontFromFileTTF(file.c_str(), kBakedSizes[i]);
        io.FontDefault = impl_->fonts[0];
    }
    ImGui_ImplSDL2_InitForOpenGL(window, glContext);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // Makes the backend's GL objects (shader, font texture) now, while the context is current
    // here: later frames are built without it.
    ImGui_ImplOpenGL3_NewFrame();
}

UiRenderer::~UiRenderer() {
    // The backends go before the ImGui context they are attached to. Deleting the texture and the
    // renderer backend's objects needs the GL context current.
    if (impl_->spriteTexture) glDeleteTextures(1, &impl_->spriteTexture);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

SpriteAtlas& UiRenderer::sprites() {
    return impl_->sprites;
}

std::optional<ScreenRect> UiRenderer::PauseButtonRect(PauseChoice choice) const {
    if (choice == PauseChoice::Resume) return impl_->resumeRect;
    if (choice == PauseChoice::Quit) return impl_->quitRect;
    return std::nullopt;
}

void UiRenderer::ProcessEvent(const SDL_Event& event) {
    ImGui_ImplSDL2_ProcessEvent(&event);
}

PauseChoice UiRenderer::Build(const std::vector<UiCommand>& ui, int width, int height,
                              const StatsLine* stats, bool paused, UiFrame& out) {
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // The game's screen is the drawable, whatever the window manager reports.
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    ImGui::NewFrame();

    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    auto h = static_cast<float>(height);
    for (const auto& c : ui) {
        // UI rectangles have their origin bottom-left; ImGui's is top-left.
        ImVec2 p0(c.rect.x, h - (c.rect.y + c.rect.height));
        // On a screen 720 high, a rectangle with y 20 and height 50 spans 650 to 700 from the top.
        ImVec2 p1(c.rect.x + c.rect.width, h - c.rect.y);
        switch (c.kind) {
            case UiCommand::Kind::Rect:
                dl->AddRectFilled(p0, p1, ToImColor(c.color));
                break;
            case UiCommand::Kind::RoundedRect:
                // The corner radius follows the shorter side: a 200 by 50 button gets 15.
                dl->AddRectFilled(p0, p1, ToImColor(c.color),
                                  std::min(c.rect.width, c.rect.height) * 0.3f);
                break;
            case UiCommand::Kind::Sprite:
                // The GL name travels inside ImGui's texture handle, which is how the OpenGL
                // backend expects it.
                if (impl_->spriteTexture)
                    dl->AddImage(reinterpret_cast<ImTextureID>(
                                     static_cast<std::uintptr_t>(impl_->spriteTexture)),
                                 p0, p1, ImVec2(c.uv.u0, c.uv.v0), ImVec2(c.uv.u1, c.uv.v1),
                                 ToImColor(c.color));
                break;
            case UiCommand::Kind::Text: {
                auto size = static_cast<float>(c.fontSize);
                ImFont* font = impl_->Font(size);
                // A rectangle without width means no wrapping. The same limit goes to the
                // measuring and to both draws, or the text would break differently from its
                // measured size.
                float wrap = c.rect.width > 0 ? c.rect.width : FLT_MAX;
                ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, wrap, c.text.c_str());
                // Centres the text in its rectangle: between 100 and 300, a text 80 wide starts at
                // 160. Text larger than the rectangle sticks out equally on both sides.
                ImVec2 at((p0.x + p1.x - ts.x) * 0.5f, (p0.y + p1.y - ts.y) * 0.5f);
                // A soft shadow keeps labels readable over the bright town.
                Color shadow{0, 0, 0, c.color.a * 0.55f};
                // The offset grows with the text, 2 pixels at size 36, and is never below 1.
                float off = std::max(1.0f, size / 18.0f);
                dl->AddText(font, size, ImVec2(at.x + off, at.y + off), ToImColor(shadow),
                            c.text.c_str(), nullptr, wrap);
                dl->AddText(font, size, at, ToImColor(c.color), c.text.c_str(), nullptr, wrap);
                break;
            }
        }
    }

    if (stats) {
        // Bottom right, clear of the game's buttons along the top.
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(width) - 10, h - 10), ImGuiCond_Always,
                                ImVec2(1, 1));
        ImGui::SetNextWindowBgAlpha(0.6f);
        ImGui::Begin("Frame", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                         ImGuiWindowFlags_NoNav);
        // A frame of 20 ms shows 50 fps; a zero time shows 0 rather than dividing by it.
        ImGui::Text("frame %.2f ms  (%.0f fps)", stats->frameMs,
                    stats->frameMs > 0 ? 1000.0 / stats->frameMs : 0.0);
        ImGui::Text("last 600: median %.2f ms, p99 %.2f ms", stats->medianMs, stats->p99Ms);
        ImGui::Text("draw calls %d, triangles %zu", stats->drawCalls, stats->triangles);
        ImGui::Text("objects %zu, culled meshes %zu", stats->objects, stats->culled);
        ImGui::End();
    }

    PauseChoice choice = PauseChoice::None;
    // Cleared on each build, so that no rectangle outlives the pause screen that showed it.
    impl_->resumeRect.reset();
    impl_->quitRect.reset();
    if (paused) {
        // The dimming goes last into the background list: it covers the game's UI but stays
        // beneath the ImGui windows, so the pause buttons and the readout keep their brightness.
        dl->AddRectFilled(ImVec2(0, 0), ImVec2(static_cast<float>(width), h),
                          IM_COL32(0, 0, 0, 110));
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(width) * 0.5f, h * 0.5f),
                                ImGuiCond_Always, ImVec2(0.5f, 0.5f));
        ImGui::Begin("Paused", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoMove);
        ImGui::PushFont(impl_->Font(36));
        ImGui::TextUnformatted("Paused");
        ImGui::PopFont();
        ImGui::Spacing();
        // A window that just appeared is sized but not yet placed: no rectangles from it.
        bool placed = !ImGui::IsWindowAppearing();
        // Reads the item submitted last, so it has to be called straight after its button.
        auto itemRect = [placed]() -> std::optional<ScreenRect> {
            if (!placed) return std::nullopt;
            ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            return ScreenRect{a.x, a.y, b.x - a.x, b.y - a.y};
        };
        if (ImGui::Button("Resume", ImVec2(200, 44))) choice = PauseChoice::Resume;
        impl_->resumeRect = itemRect();
        if (ImGui::Button("Quit", ImVec2(200, 44))) choice = PauseChoice::Quit;
        impl_->quitRect = itemRect();
        ImGui::End();
    }

    ImGui::Render();
    UiFrame::Lists& copy = *out.lists_;
    copy.Clear();
    if (const ImDrawData* d = ImGui::GetDrawData(); d && d->Valid) {
        // Copies the sizes and counts, but also the pointer to ImGui's own lists, which is
        // replaced below.
        copy.data = *d;
        for (int i = 0; i < d->CmdListsCount; ++i)
            copy.lists.push_back(d->CmdLists[i]->CloneOutput());
        // Set only after the loop, because a growing vector may move its storage.
        copy.data.CmdLists = copy.lists.data();
    }
    return choice;
}

void UiRenderer::Render(const UiFrame& frame) {
    // A frame that was never built, or was cleared, draws nothing.
    if (frame.lists_->data.Valid) ImGui_ImplOpenGL3_RenderDrawData(&frame.lists_->data);
}

}  // namespace engine::render
