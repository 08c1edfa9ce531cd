#pragma once
// A linked GLSL program. Compile or link errors throw std::runtime_error with the driver's log.

#include <epoxy/gl.h>

#include <string>

namespace engine::render {

class GlProgram {
  public:
    GlProgram() = default;
    GlProgram(const std::string& vertex, const std::string& fragment);
    ~GlProgram();
    GlProgram(GlProgram&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    GlProgram& operator=(GlProgram&& o) noexcept;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    GLuint id() const { return id_; }
    void Use() const { glUseProgram(id_); }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

  private:
    GLuint id_ = 0;
};

}  // namespace engine::render
