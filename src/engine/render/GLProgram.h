#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"
#include "engine/render/RenderTypes.h"

namespace engine {

/// A linked GL ES 2.0 program. The attribute locations are bound before linking: "a_position" = 0 (vec4),
/// "a_color" = 1 (vec4, normalised bytes), "a_texCoord" = 2 (vec2). The renderer sets the uniforms
/// "u_projection" (mat4) and "u_texture" (sampler2D, unit 0) when the program has them. The standard vertex
/// stage hands "v_color" (vec4) and "v_texCoord" (vec2) to the fragment stage.
class GLProgram : public Ref {
public:
    static constexpr int kAttribPosition = 0;
    static constexpr int kAttribColor = 1;
    static constexpr int kAttribTexCoord = 2;

    /// Compiles and links; the compile and link logs are written to the log. A fragment source without a
    /// "precision" statement gets "precision mediump float;" in front. Returns an autoreleased program, or null
    /// when compiling or linking fails. Needs a current GL context.
    static GLProgram* createWithSources(const std::string& vertexSource, const std::string& fragmentSource);
    /// The same with the standard vertex stage (projection only, colour and texture coordinate passed on).
    static GLProgram* createWithFragment(const std::string& fragmentSource);

    /// The standard vertex stage's source.
    static const std::string& standardVertexSource();

    /// Location of a uniform by name (looked up once, then cached); -1 when the program has none of that name.
    int getUniformLocation(const std::string& name);
    bool hasUniform(const std::string& name) { return getUniformLocation(name) >= 0; }

    // Setters by name make the program current first; an unknown name is ignored (returns false).
    bool setUniform(const std::string& name, float v);
    bool setUniform(const std::string& name, float x, float y);
    bool setUniform(const std::string& name, float x, float y, float z);
    bool setUniform(const std::string& name, float x, float y, float z, float w);
    bool setUniform(const std::string& name, const Mat4& m);
    /// Integers and sampler units.
    bool setUniformInt(const std::string& name, int v);

    /// Makes the program current (skips the call when it already is).
    void use();
    /// The GL program name.
    uint32_t getHandle() const { return handle_; }

protected:
    GLProgram() = default;
    ~GLProgram() override;

private:
    bool link(const std::string& vertexSource, const std::string& fragmentSource);

    uint32_t handle_ = 0;
    std::unordered_map<std::string, int> uniformLocations_;
};

}  // namespace engine
