/*
 * Turns shader source into a linked GL program and sets its uniforms. Both create functions end in
 * link(), which compiles the two shaders, fixes the attribute slots and links; a failure is logged
 * and reaches the caller as null. The uniform setters share one path: look the location up in a
 * per-program cache, make the program current through GLState, then write. handle_ is 0 when there
 * is no program, and the destructor and the lookup both test for that.
 */
#include "engine/render/GLProgram.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/render/gles2/GL.h"
#include "engine/render/gles2/GLState.h"

namespace engine {
namespace {

// A fragment shader paired with this source receives v_color and v_texCoord, so it must declare
// them with the same names and types. The three attribute names are repeated in link(), which ties
// them to fixed slots; rename them in both places.
const char* kStandardVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_projection;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = u_projection * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// Shaders and programs have separate GL queries, so isProgram must match the kind of object passed
// in.
std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        GL_CHECK(glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length));
    } else {
        GL_CHECK(glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length));
    }
    // The reported length counts the terminating zero, so a length of 1 is an empty log.
    if (length <= 1) {
        return {};
    }
    // Zero-filled and one byte longer than GL asks for, so the text ends in a zero even if GL
    // writes nothing.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (isProgram) {
        GL_CHECK(glGetProgramInfoLog(object, length, nullptr, text.data()));
    } else {
        GL_CHECK(glGetShaderInfoLog(object, length, nullptr, text.data()));
    }
    return text.data();
}

// Returns 0 on failure, with the shader object already deleted; on success the caller owns the
// shader and must delete it.
GLuint compile(GLenum type, const std::string& source) {
    GLuint shader = GL_CHECK_VALUE(glCreateShader(type));
    const char* text = source.c_str();
    GL_CHECK(glShaderSource(shader, 1, &text, nullptr));
    GL_CHECK(glCompileShader(shader));
    GLint ok = GL_FALSE;
    GL_CHECK(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
    // Read before the result is tested, because a shader that compiled can still carry warnings,
    // which go to the debug log.
    const std::string log = infoLog(shader, false);
    const char* kind = type == GL_VERTEX_SHADER ? "vertex" : "fragment";
    if (ok != GL_TRUE) {
        logError("render", "%s shader failed to compile:\n%s\n--- source ---\n%s", kind, log.c_str(), text);
        GL_CHECK(glDeleteShader(shader));
        return 0;
    }
    if (!log.empty()) {
        logDebug("render", "%s shader compile log:\n%s", kind, log.c_str());
    }
    return shader;
}

}  // namespace

const std::string& GLProgram::standardVertexSource() {
    static const std::string source = kStandardVertex;
    return source;
}

GLProgram* GLProgram::createWithSources(const std::string& vertexSource, const std::string& fragmentSource) {
    auto* program = new GLProgram();
    if (!program->link(vertexSource, fragmentSource)) {
        // Drops the reference from creation, since a program that failed to link is not handed
        // out. On success autorelease() takes over that reference, so a caller that keeps the
        // program must retain it.
        program->release();
        return nullptr;
    }
    program->autorelease();
    return program;
}

GLProgram* GLProgram::createWithFragment(const std::string& fragmentSource) {
    return createWithSources(standardVertexSource(), fragmentSource);
}

bool GLProgram::link(const std::string& vertexSource, const std::string& fragmentSource) {
    std::string fragment = fragmentSource;
    if (fragment.find("precision") == std::string::npos) {
        fragment = "precision mediump float;\n" + fragment;
    }
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    // The fragment shader is not compiled once the vertex shader has failed, so on the error path
    // below only vs can still need deleting.
    GLuint fs = vs != 0 ? compile(GL_FRAGMENT_SHADER, fragment) : 0;
    if (vs == 0 || fs == 0) {
        if (vs != 0) {
            GL_CHECK(glDeleteShader(vs));
        }
        return false;
    }
    handle_ = GL_CHECK_VALUE(glCreateProgram());
    GL_CHECK(glAttachShader(handle_, vs));
    GL_CHECK(glAttachShader(handle_, fs));
    // Attribute bindings take effect at the next link, so these must come before glLinkProgram.
    // Fixed slots let the same vertex layout serve each program built here.
    GL_CHECK(glBindAttribLocation(handle_, kAttribPosition, "a_position"));
    GL_CHECK(glBindAttribLocation(handle_, kAttribColor, "a_color"));
    GL_CHECK(glBindAttribLocation(handle_, kAttribTexCoord, "a_texCoord"));
    GL_CHECK(glLinkProgram(handle_));
    // The shaders are only needed until the link; the program keeps what it uses.
    GL_CHECK(glDetachShader(handle_, vs));
    GL_CHECK(glDetachShader(handle_, fs));
    GL_CHECK(glDeleteShader(vs));
    GL_CHECK(glDeleteShader(fs));
    GLint ok = GL_FALSE;
    GL_CHECK(glGetProgramiv(handle_, GL_LINK_STATUS, &ok));
    const std::string log = infoLog(handle_, true);
    if (ok != GL_TRUE) {
        logError("render", "program failed to link:\n%s", log.c_str());
        GL_CHECK(glDeleteProgram(handle_));
        // Cleared so that the destructor does not delete the same name again.
        handle_ = 0;
        return false;
    }
    if (!log.empty()) {
        logDebug("render", "program link log:\n%s", log.c_str());
    }
    // Samplers default to unit 0, but say so explicitly for the texture the renderer binds there.
    setUniformInt("u_texture", 0);
    return true;
}

GLProgram::~GLProgram() {
    if (handle_ != 0) {
        // Must come before the delete: GL keeps a program alive while it is current, and a stale
        // cached name would make a later program with the same number look already bound.
        gles2::GLState::forgetProgram(handle_);
        GL_CHECK(glDeleteProgram(handle_));
    }
}

// Misses are cached as -1 too, so a name the shader lacks, or that the linker removed as unused,
// costs one GL query and then only a map lookup.
int GLProgram::getUniformLocation(const std::string& name) {
    auto it = uniformLocations_.find(name);
    if (it != uniformLocations_.end()) {
        return it->second;
    }
    const int location = handle_ != 0 ? GL_CHECK_VALUE(glGetUniformLocation(handle_, name.c_str())) : -1;
    uniformLocations_.emplace(name, location);
    return location;
}

void GLProgram::use() {
    gles2::GLState::useProgram(handle_);
}

// Returns false, without changing the current program, when the shader has no such uniform. The
// other overloads follow the same pattern.
bool GLProgram::setUniform(const std::string& name, float v) {
    const int loc = getUniformLocation(name);
    if (loc < 0) {
        return false;
    }
    // glUniform writes to the current program, so this one must be bound first; it stays bound
    // afterwards.
    use();
    GL_CHECK(glUniform1f(loc, v));
    return true;
}

bool GLProgram::setUniform(const std::string& name, float x, float y) {
    const int loc = getUniformLocation(name);
    if (loc < 0) {
        return false;
    }
    use();
    GL_CHECK(glUniform2f(loc, x, y));
    return true;
}

bool GLProgram::setUniform(const std::string& name, float x, float y, float z) {
    const int loc = getUniformLocation(name);
    if (loc < 0) {
        return false;
    }
    use();
    GL_CHECK(glUniform3f(loc, x, y, z));
    return true;
}

bool GLProgram::setUniform(const std::string& name, float x, float y, float z, float w) {
    const int loc = getUniformLocation(name);
    if (loc < 0) {
        return false;
    }
    use();
    GL_CHECK(glUniform4f(loc, x, y, z, w));
    return true;
}

bool GLProgram::setUniform(const std::string& name, const Mat4& m) {
    const int loc = getUniformLocation(name);
    if (loc < 0) {
        return false;
    }
    use();
    // ES 2.0 accepts only GL_FALSE for the transpose flag, so m.m is read as column-major.
    GL_CHECK(glUniformMatrix4fv(loc, 1, GL_FALSE, m.m));
    return true;
}

// A separate name keeps integers away from the float overload; samplers must be set with
// glUniform1i.
bool GLProgram::setUniformInt(const std::string& name, int v) {
    const int loc = getUniformLocation(name);
    if (loc < 0) {
        return false;
    }
    use();
    GL_CHECK(glUniform1i(loc, v));
    return true;
}

}  // namespace engine
