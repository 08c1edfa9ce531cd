#include "engine/render/gl/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <initializer_list>
#include <string>

#include "engine/render/LensRing.h"
#include "engine/render/RenderMath.h"
#include "engine/render/ShadowCasters.h"
#include "engine/render/ShadowMapPlan.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/SceneShaders.h"

namespace engine::render {
namespace {

constexpr int kShadowSize = 1024;
// While things move, the sun's map is redrawn every few frames only: shadows trail by at most
// that many frames, and the frames between skip a whole pass over the geometry.
constexpr int kShadowRedrawFrames = 3;
// The parts of the map drawn or copied again are whole tiles of this many texels.
constexpr int kShadowTile = 32;
constexpr int kMaxOutline = 32;
const glm::vec3 kToSun = glm::normalize(glm::vec3(-0.45f, 0.8f, -0.35f));
const glm::vec3 kSunColor(1.0f, 0.95f, 0.85f);
const glm::vec3 kSkyColor(0.55f, 0.62f, 0.72f);
const glm::vec3 kGroundColor(0.32f, 0.30f, 0.26f);
const glm::vec3 kFogColor(0.70f, 0.80f, 0.90f);
constexpr float kFogDensity = 0.0075f;

// Per-instance data: model matrix, colour, extra flags.
struct InstanceData {
    float model[16];
    float color[4];
    float extra[4];
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

InstanceData Pack(const DrawInstance& d, bool roundQuad) {
    InstanceData out{};
    std::memcpy(out.model, glm::value_ptr(d.model), sizeof out.model);
    out.color[0] = d.color.r;
    out.color[1] = d.color.g;
    out.color[2] = d.color.b;
    out.color[3] = d.color.a;
    out.extra[0] = d.lens ? 1.0f : 0.0f;
    out.extra[1] = roundQuad ? 1.0f : 0.0f;
    return out;
}

void SetMatrix(const GlProgram& p, const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(p.Uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}
void SetVec3(const GlProgram& p, const char* name, glm::vec3 v) {
    glUniform3f(p.Uniform(name), v.x, v.y, v.z);
}

// The screen rectangle (pixels) that holds the instances' bounding spheres, grown by `grow`;
// false when none is in front of the camera.
bool ScreenBounds(const std::vector<DrawInstance>& list, const glm::mat4& viewProj,
                  const View& view, int grow, int rect[4]) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    bool any = false;
    for (const auto& d : list) {
        for (int corner = 0; corner < 8; ++corner) {
            glm::vec3 offset((corner & 1) ? d.radius : -d.radius,
                             (corner & 2) ? d.radius : -d.radius,
                             (corner & 4) ? d.radius : -d.radius);
            glm::vec4 c = viewProj * glm::vec4(d.center + offset, 1.0f);
            if (c.w <= 1e-4f) {
                // Behind the eye: take the whole screen.
                lo = glm::vec2(-1);
                hi = glm::vec2(1);
                any = true;
                continue;
            }
            glm::vec2 ndc = glm::vec2(c) / c.w;
            lo = glm::min(lo, ndc);
            hi = glm::max(hi, ndc);
            any = true;
        }
    }
    if (!any) return false;
    lo = glm::clamp(lo, glm::vec2(-1), glm::vec2(1));
    hi = glm::clamp(hi, glm::vec2(-1), glm::vec2(1));
    int x0 = static_cast<int>((lo.x * 0.5f + 0.5f) * static_cast<float>(view.width)) - grow;
    int y0 = static_cast<int>((lo.y * 0.5f + 0.5f) * static_cast<float>(view.height)) - grow;
    int x1 = static_cast<int>((hi.x * 0.5f + 0.5f) * static_cast<float>(view.width)) + grow + 1;
    int y1 = static_cast<int>((hi.y * 0.5f + 0.5f) * static_cast<float>(view.height)) + grow + 1;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, view.width);
    y1 = std::min(y1, view.height);
    if (x1 <= x0 || y1 <= y0) return false;
    rect[0] = x0;
    rect[1] = y0;
    rect[2] = x1 - x0;
    rect[3] = y1 - y0;
    return true;
}

}  // namespace

// The programs that shade the world, each in a plain form and one seen through a lens.
// `round` is `lit` for quads drawn as discs: a shader that may discard loses the early depth
// test, so only the quads pay for it. Quads and see-through meshes show both sides.
struct WorldPrograms {
    GlProgram lit, round, seeThrough, sprite;

    explicit WorldPrograms(bool lens) {
        // The defines (and, for a fragment shader seen through the lens, its tint) go right
        // after the version line.
        auto with = [lens](const char* source, std::initializer_list<const char*> names,
                           bool fragment) {
            std::vector<const char*> all(names);
            if (lens) all.push_back("LENS");
            std::string s(source);
            std::string head;
            for (const char* n : all) head += std::string("#define ") + n + "\n";
            if (lens && fragment) head += shaders::kLensTint;
            return s.insert(s.find('\n') + 1, head);
        };
        auto vertex = [&](const char* source, std::initializer_list<const char*> names) {
            return with(source, names, false);
        };
        auto fragment = [&](const char* source, std::initializer_list<const char*> names) {
            return with(source, names, true);
        };
        lit = GlProgram(vertex(shaders::kLitVertex, {}), fragment(shaders::kLitFragment, {}));
        round = GlProgram(vertex(shaders::kLitVertex, {"ROUND", "TWO_SIDED"}),
                          fragment(shaders::kLitFragment, {"ROUND", "TWO_SIDED"}));
        seeThrough = GlProgram(vertex(shaders::kLitVertex, {"TWO_SIDED"}),
                               fragment(shaders::kLitFragment, {"TWO_SIDED"}));
        sprite =
            GlProgram(vertex(shaders::kSpriteVertex, {}), fragment(shaders::kSpriteFragment, {}));
    }
};

struct SceneRenderer::Impl {
    WorldPrograms plain{false}, throughLens{true};
    GlProgram depth, outlineRows, outlineColumns, lens, lensSky;
    // The lens the world is seen through this frame, if any.
    const DrawInstance* worldLens = nullptr;
    std::vector<GpuMesh> gpu;
    GLuint instanceVbo = 0;
    GLuint spriteVao = 0, spriteCornerVbo = 0, spriteInstanceVbo = 0;
    GLuint emptyVao = 0;
    struct LensMesh {
        GLuint vao = 0, vbo = 0;
        GLsizei vertices = 0;
    };
    LensMesh lensRing, lensMiddle;
    // The sun's map: still casters drawn into `still` now and then; the sampled map is a copy
    // of it with the moving casters drawn over.
    GLuint shadowFbo = 0, shadowTex = 0, stillFbo = 0, stillTex = 0;
    ShadowCasters shadowCasters;
    ShadowMapPlan shadowPlan{kShadowSize, kShadowTile};
    glm::mat4 lightViewProj{1.0f};
    glm::vec3 fitLo{0.0f}, fitHi{0.0f};
    bool sunFitted = false;
    std::size_t movingHash = 0;
    bool movingDirty = true;
    int framesSinceShadow = 0;
    // llvmpipe draws a framebuffer's commands on its own threads once they are sent, and a draw
    // that samples a map still being drawn there sends the screen's commands so far ahead on
    // their own and waits for them: the screen's clear is then drawn as a batch of its own,
    // ~2 ms on the frames that redraw the moving shadows. Waiting for the small map (~0.2 ms)
    // before the screen's first draw keeps the screen in one batch.
    bool finishShadowMap = false;
    // Outline targets, sized like the screen.
    GLuint maskFbo = 0, maskTex = 0, rowsFbo = 0, rowsTex = 0;
    int maskW = 0, maskH = 0;
    FrameCounters counters;

    Impl()
        : depth(shaders::kDepthVertex, shaders::kDepthFragment),
          outlineRows(shaders::kFullscreenVertex, shaders::kOutlineRowFragment),
          outlineColumns(shaders::kFullscreenVertex, shaders::kOutlineColumnFragment),
          lens(shaders::kLensVertex, shaders::kLensFragment),
          lensSky(shaders::kLensSkyVertex, shaders::kLensSkyFragment) {
        glGenBuffers(1, &instanceVbo);
        glGenVertexArrays(1, &emptyVao);
        MakeSpriteBuffers();
        MakeShadowMap();
        MakeLensRing();
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        finishShadowMap = renderer && std::strstr(renderer, "llvmpipe");
    }

    ~Impl() {
        for (auto& m : gpu) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        glDeleteBuffers(1, &instanceVbo);
        glDeleteVertexArrays(1, &spriteVao);
        glDeleteBuffers(1, &spriteCornerVbo);
        glDeleteBuffers(1, &spriteInstanceVbo);
        glDeleteVertexArrays(1, &emptyVao);
        for (LensMesh* l : {&lensRing, &lensMiddle}) {
            glDeleteVertexArrays(1, &l->vao);
            glDeleteBuffers(1, &l->vbo);
        }
        glDeleteFramebuffers(1, &shadowFbo);
        glDeleteTextures(1, &shadowTex);
        glDeleteFramebuffers(1, &stillFbo);
        glDeleteTextures(1, &stillTex);
        FreeMasks();
    }

    void MakeSpriteBuffers() {
        const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                                 -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
        glGenVertexArrays(1, &spriteVao);
        glBindVertexArray(spriteVao);
        glGenBuffers(1, &spriteCornerVbo);
        glBindBuffer(GL_ARRAY_BUFFER, spriteCornerVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenBuffers(1, &spriteInstanceVbo);
        glBindBuffer(GL_ARRAY_BUFFER, spriteInstanceVbo);
        constexpr GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(4 * sizeof(float)));
        glVertexAttribDivisor(2, 1);
        glBindVertexArray(0);
    }

    static void MakeLensMesh(const std::vector<LensVertex>& corners, LensMesh& out) {
        out.vertices = static_cast<GLsizei>(corners.size());
        glGenVertexArrays(1, &out.vao);
        glBindVertexArray(out.vao);
        glGenBuffers(1, &out.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, out.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(LensVertex)),
                     corners.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(LensVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, sizeof(LensVertex),
                              reinterpret_cast<const void*>(offsetof(LensVertex, tint)));
        glBindVertexArray(0);
    }

    void MakeLensRing() {
        MakeLensMesh(LensRingTriangles(LensRing{}), lensRing);
        MakeLensMesh(LensMiddleTriangles(LensRing{}), lensMiddle);
    }

    static void MakeDepthTarget(GLuint& fbo, GLuint& tex, bool compare) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                     GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float farDepth[] = {1.0f, 1.0f, 1.0f, 1.0f};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, farDepth);
        if (compare) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void MakeShadowMap() {
        MakeDepthTarget(shadowFbo, shadowTex, true);
        MakeDepthTarget(stillFbo, stillTex, false);
    }

    void FreeMasks() {
        if (maskFbo) glDeleteFramebuffers(1, &maskFbo);
        if (rowsFbo) glDeleteFramebuffers(1, &rowsFbo);
        if (maskTex) glDeleteTextures(1, &maskTex);
        if (rowsTex) glDeleteTextures(1, &rowsTex);
        maskFbo = rowsFbo = maskTex = rowsTex = 0;
    }

    static void MakeTarget(GLuint& fbo, GLuint& tex, int w, int h) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    }

    void EnsureMasks(int w, int h) {
        if (maskW == w && maskH == h && maskFbo) return;
        FreeMasks();
        MakeTarget(maskFbo, maskTex, w, h);
        MakeTarget(rowsFbo, rowsTex, w, h);
        maskW = w;
        maskH = h;
    }

    const GpuMesh& Upload(MeshLibrary& lib, int id) {
        while (gpu.size() <= static_cast<std::size_t>(id)) {
            const MeshData& data = lib.Mesh(static_cast<int>(gpu.size()));
            GpuMesh m;
            glGenVertexArrays(1, &m.vao);
            glBindVertexArray(m.vao);
            glGenBuffers(1, &m.vbo);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)),
                         data.vertices.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                                  reinterpret_cast<const void*>(3 * sizeof(float)));
            glGenBuffers(1, &m.ibo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                         data.indices.data(), GL_STATIC_DRAW);
            m.indexCount = static_cast<GLsizei>(data.indices.size());
            for (int i = 0; i < 6; ++i) glEnableVertexAttribArray(static_cast<GLuint>(2 + i));
            for (int i = 0; i < 6; ++i) glVertexAttribDivisor(static_cast<GLuint>(2 + i), 1);
            glBindVertexArray(0);
            gpu.push_back(m);
        }
        return gpu[static_cast<std::size_t>(id)];
    }

    static void PointInstances(std::size_t first) {
        constexpr GLsizei stride = sizeof(InstanceData);
        auto base = first * sizeof(InstanceData);
        for (int i = 0; i < 4; ++i)
            glVertexAttribPointer(static_cast<GLuint>(2 + i), 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + sizeof(float) * 4 * i));
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(InstanceData, extra)));
    }

    // Uploads the list as instances and draws one instanced call per run of equal meshes
    // (or one call per instance when `single`, keeping the list's order).
    void DrawInstances(MeshLibrary& lib, const std::vector<DrawInstance>& list, bool single) {
        if (list.empty()) return;
        std::vector<InstanceData> data;
        data.reserve(list.size());
        for (const auto& d : list) {
            bool quad = lib.Mesh(d.mesh).indices.size() == 6;
            data.push_back(Pack(d, quad));
        }
        for (const auto& d : list) Upload(lib, d.mesh);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(InstanceData)),
                     data.data(), GL_STREAM_DRAW);
        std::size_t i = 0;
        while (i < list.size()) {
            std::size_t j = i + 1;
            if (!single)
                while (j < list.size() && list[j].mesh == list[i].mesh) ++j;
            const GpuMesh& m = gpu[static_cast<std::size_t>(list[i].mesh)];
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            PointInstances(i);
            auto count = static_cast<GLsizei>(j - i);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, count);
            ++counters.drawCalls;
            counters.triangles += static_cast<std::size_t>(m.indexCount / 3) * (j - i);
            i = j;
        }
        glBindVertexArray(0);
    }

    // The sun's view fitted around the casters.
    void FitSun(glm::vec3 lo, glm::vec3 hi, bool any) {
        fitLo = lo;
        fitHi = hi;
        sunFitted = any;
        if (!any) {
            lightViewProj = glm::mat4(1.0f);
            return;
        }
        glm::vec3 centre = (lo + hi) * 0.5f;
        float r = std::min(glm::length(hi - lo) * 0.5f, 120.0f) + 1.0f;
        glm::mat4 v = glm::lookAtLH(centre + kToSun * r, centre, glm::vec3(0, 1, 0));
        lightViewProj = glm::orthoLH_NO(-r, r, -r, r, 0.0f, 2.0f * r) * v;
    }

    void DrawDepth(MeshLibrary& lib, const std::vector<DrawInstance>& casters) {
        glViewport(0, 0, kShadowSize, kShadowSize);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        depth.Use();
        SetMatrix(depth, "uViewProj", lightViewProj);
        DrawInstances(lib, casters, false);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Keeps the still map up to date (drawn whole only when the sun's view is fitted again,
    // otherwise wiped and drawn again where casters left it); redraws the moving casters over
    // the still map when they moved (at most every few frames), having copied back only the
    // tiles that differ from it.
    void ShadowPass(MeshLibrary& lib, const std::vector<DrawInstance>& casters) {
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const auto& d : casters) {
            lo = glm::min(lo, d.center - d.radius);
            hi = glm::max(hi, d.center + d.radius);
        }
        bool outgrown = !casters.empty() && (glm::any(glm::lessThan(lo, fitLo - 1.0f)) ||
                                             glm::any(glm::greaterThan(hi, fitHi + 1.0f)));
        // A map fitted around nothing (the first frames of a scene) is drawn whole at once.
        if (!sunFitted && !casters.empty()) shadowCasters = ShadowCasters{};
        ShadowSplit split = shadowCasters.Split(casters, outgrown);
        if (split.rebake) {
            FitSun(lo, hi, !casters.empty());
            glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
            glClear(GL_DEPTH_BUFFER_BIT);
            DrawDepth(lib, split.still);
            shadowPlan.StillDrawnWhole();
        } else if (split.StillChanged()) {
            glBindFramebuffer(GL_FRAMEBUFFER, stillFbo);
            auto wipes = shadowPlan.Wipes(split, lightViewProj);
            glEnable(GL_SCISSOR_TEST);
            for (const auto& w : wipes) {
                glScissor(w.rect.x, w.rect.y, w.rect.width, w.rect.height);
                glClear(GL_DEPTH_BUFFER_BIT);
                DrawDepth(lib, w.casters);
            }
            glDisable(GL_SCISSOR_TEST);
            DrawDepth(lib, split.baked);
        }
        if (split.StillChanged()) movingDirty = true;
        std::size_t hash = split.moving.size();
        for (const auto& d : split.moving) {
            const float* m = glm::value_ptr(d.model);
            for (int k = 0; k < 16; ++k) {
                std::uint32_t bits;
                std::memcpy(&bits, &m[k], sizeof bits);
                hash = hash * 1000003u ^ bits;
            }
            hash = hash * 31u + static_cast<std::size_t>(d.mesh);
        }
        ++framesSinceShadow;
        if (!movingDirty && (hash == movingHash || framesSinceShadow < kShadowRedrawFrames)) return;
        framesSinceShadow = 0;
        movingHash = hash;
        movingDirty = false;
        // llvmpipe copies on the calling thread: the whole map is ~0.7 ms of the frame, the
        // tiles the moving shadows touched a small part of that.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, stillFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
        for (const auto& r : shadowPlan.Restore(split.moving, lightViewProj))
            glBlitFramebuffer(r.x, r.y, r.x + r.width, r.y + r.height, r.x, r.y, r.x + r.width,
                              r.y + r.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        DrawDepth(lib, split.moving);
        if (finishShadowMap) glFinish();
    }

    void UseLit(const GlProgram& program, const View& view, const glm::mat4& viewProj) {
        program.Use();
        SetMatrix(program, "uViewProj", viewProj);
        // Clip space to texture space: x, y and depth from -1..1 to 0..1.
        glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                              glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
        SetMatrix(program, "uShadowMatrix", toTexture * lightViewProj);
        SetVec3(program, "uToSun", kToSun);
        SetVec3(program, "uSunColor", kSunColor);
        SetVec3(program, "uSkyColor", kSkyColor);
        SetVec3(program, "uGroundColor", kGroundColor);
        SetVec3(program, "uFogColor", kFogColor);
        SetVec3(program, "uEye", ToGlm(view.eye));
        glUniform1f(program.Uniform("uFogScale"), kFogDensity * kFogDensity / std::log(2.0f));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glUniform1i(program.Uniform("uShadow"), 0);
        SetLens(program, view);
    }

    void SetLens(const GlProgram& program, const View& view) const {
        if (!worldLens) return;
        const Color& c = worldLens->color;
        glUniform4f(program.Uniform("uLens"), c.r, c.g, c.b, c.a);
        glUniform3f(program.Uniform("uLensFrame"), 0.5f * static_cast<float>(view.width),
                    0.5f * static_cast<float>(view.height), 2.0f / static_cast<float>(view.height));
        const LensRing ring;
        glUniform2f(program.Uniform("uRim"), ring.inner * ring.inner, ring.full * ring.full);
    }

    WorldPrograms& World() { return worldLens ? throughLens : plain; }

    void SpritePass(const std::vector<Sprite>& sprites, const View& view,
                    const glm::mat4& viewProj) {
        if (sprites.empty()) return;
        std::vector<float> data;
        data.reserve(sprites.size() * 8);
        for (const auto& s : sprites)
            data.insert(data.end(), {s.position.x, s.position.y, s.position.z, s.size, s.color.r,
                                     s.color.g, s.color.b, s.color.a});
        glBindBuffer(GL_ARRAY_BUFFER, spriteInstanceVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                     data.data(), GL_STREAM_DRAW);
        const GlProgram& sprite = World().sprite;
        sprite.Use();
        SetMatrix(sprite, "uViewProj", viewProj);
        SetVec3(sprite, "uRight", ToGlm(view.rotation * Vec3::Right()));
        SetVec3(sprite, "uUp", ToGlm(view.rotation * Vec3::Up()));
        SetLens(sprite, view);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);  // light adds up: fire and sparks glow
        glDepthMask(GL_FALSE);
        glBindVertexArray(spriteVao);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(sprites.size()));
        ++counters.drawCalls;
        counters.triangles += sprites.size() * 2;
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
    }

    void DrawLensMesh(const LensMesh& mesh, glm::vec3 color, glm::vec2 alpha, const View& view) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        lens.Use();
        SetVec3(lens, "uColor", color);
        glUniform2f(lens.Uniform("uAlpha"), alpha.x, alpha.y);
        glUniform1f(lens.Uniform("uAspect"), view.aspect());
        glBindVertexArray(mesh.vao);
        glDrawArrays(GL_TRIANGLES, 0, mesh.vertices);
        glBindVertexArray(0);
        ++counters.drawCalls;
    }

    // A lens over everything drawn so far.
    void LensPass(const Color& c, const View& view) {
        glDisable(GL_DEPTH_TEST);
        DrawLensMesh(lensRing, {c.r, c.g, c.b}, {0.0f, c.a}, view);
        glEnable(GL_DEPTH_TEST);
    }

    // The sky seen through the world's lens. The screen was cleared to the tinted sky; the
    // lens's middle is brought back to the plain sky before anything else is drawn, and the
    // world then covers it. Untested by depth this costs a fraction of drawing it afterwards
    // behind the world (against the far plane); over the uniform clear it needs no blending.
    void SkyThroughLens(const View& view, glm::vec3 tintedSky) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        lensSky.Use();
        SetVec3(lensSky, "uPlain", kFogColor);
        SetVec3(lensSky, "uTinted", tintedSky);
        glUniform1f(lensSky.Uniform("uAspect"), view.aspect());
        glBindVertexArray(lensMiddle.vao);
        glDrawArrays(GL_TRIANGLES, 0, lensMiddle.vertices);
        glBindVertexArray(0);
        ++counters.drawCalls;
        glDepthMask(GL_TRUE);
    }

    void OutlinePass(MeshLibrary& lib, const std::vector<DrawInstance>& targets,
                     const OutlineStyle& style, const View& view, const glm::mat4& viewProj) {
        int t = std::clamp(style.thickness, 0, kMaxOutline);
        if (targets.empty() || t <= 0 || style.color.a <= 0) return;
        int rect[4];
        if (!ScreenBounds(targets, viewProj, view, t + 1, rect)) return;
        EnsureMasks(view.width, view.height);
        GLint screenFbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFbo);
        glEnable(GL_SCISSOR_TEST);
        glScissor(rect[0], rect[1], rect[2], rect[3]);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        // The silhouettes.
        glBindFramebuffer(GL_FRAMEBUFFER, maskFbo);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        depth.Use();
        SetMatrix(depth, "uViewProj", viewProj);
        DrawInstances(lib, targets, false);
        // Widened along rows, then down columns into the screen.
        glBindVertexArray(emptyVao);
        glBindFramebuffer(GL_FRAMEBUFFER, rowsFbo);
        outlineRows.Use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, maskTex);
        glUniform1i(outlineRows.Uniform("uMask"), 0);
        glUniform1i(outlineRows.Uniform("uThickness"), t);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFbo));
        outlineColumns.Use();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, rowsTex);
        glUniform1i(outlineColumns.Uniform("uMask"), 0);
        glUniform1i(outlineColumns.Uniform("uRows"), 1);
        glUniform1i(outlineColumns.Uniform("uThickness"), t);
        glUniform4f(outlineColumns.Uniform("uColor"), style.color.r, style.color.g, style.color.b,
                    style.color.a);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        counters.drawCalls += 2;
        glBindVertexArray(0);
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_SCISSOR_TEST);
    }
};

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::DrawEmpty(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(0.70f, 0.80f, 0.90f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

FrameCounters SceneRenderer::Draw(const DrawList& list, const View& view,
                                  const std::vector<OutlineStyle>& outlines) {
    Impl& m = *impl_;
    m.counters = {};
    m.counters.objects = list.objects;
    m.counters.culled = list.culled;
    GLint screenFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFbo);

    m.ShadowPass(meshes_, list.casters);

    // The world is shaded as seen through the first lens; any further lens is drawn over it.
    std::vector<DrawInstance> world, lenses;
    for (const auto& d : list.transparent) (d.lens ? lenses : world).push_back(d);
    m.worldLens = lenses.empty() ? nullptr : &lenses.front();

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFbo));
    glViewport(0, 0, view.width, view.height);
    glm::vec3 sky = kFogColor;
    if (m.worldLens) {
        const Color& c = m.worldLens->color;
        sky = glm::mix(sky, glm::vec3(c.r, c.g, c.b), c.a);
    }
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glm::mat4 viewProj = view.Projection() * view.ViewMatrix();
    if (m.worldLens) m.SkyThroughLens(view, sky);

    // Opaque: front faces only (triangles wind clockwise on screen in our left-handed space),
    // except quads, which show both sides.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    m.UseLit(m.World().lit, view, viewProj);
    std::vector<DrawInstance> quads;
    std::vector<DrawInstance> solids;
    solids.reserve(list.opaque.size());
    for (const auto& d : list.opaque)
        (meshes_.Mesh(d.mesh).indices.size() == 6 ? quads : solids).push_back(d);
    m.DrawInstances(meshes_, solids, false);
    glDisable(GL_CULL_FACE);
    m.UseLit(m.World().round, view, viewProj);
    m.DrawInstances(meshes_, quads, false);

    // See-through, far to near, without writing depth.
    m.UseLit(m.World().seeThrough, view, viewProj);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    m.DrawInstances(meshes_, world, true);
    glDepthMask(GL_TRUE);

    m.SpritePass(list.particles, view, viewProj);

    // Further lenses sit in front of the eye, over everything in the world.
    for (std::size_t i = 1; i < lenses.size(); ++i) m.LensPass(lenses[i].color, view);
    m.worldLens = nullptr;

    for (std::size_t i = 0; i < outlines.size() && i < list.outlined.size(); ++i)
        m.OutlinePass(meshes_, list.outlined[i], outlines[i], view, viewProj);

    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    return m.counters;
}

}  // namespace engine::render
