/*
 * Builds the built-in fragment programs on demand and keeps them, with those callers add, in one
 * map by name. getProgram() looks in the map first, so a program added under a built-in name is
 * used in place of the built-in one.
 */
#include "engine/render/ProgramCache.h"

#include "engine/base/Log.h"

namespace engine {

const char* ProgramCache::texturedFragmentSource() {
    return R"(precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";
}

// The weights add up to 1, so white stays white and a premultiplied colour gives a premultiplied
// grey.
const char* ProgramCache::grayFragmentSource() {
    return R"(precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    vec4 c = v_color * texture2D(u_texture, v_texCoord);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(grey, grey, grey, c.a);
}
)";
}

ProgramCache* ProgramCache::getInstance() {
    static ProgramCache cache;
    return &cache;
}

GLProgram* ProgramCache::getProgram(const std::string& name) {
    auto it = programs_.find(name);
    if (it != programs_.end()) {
        return it->second.get();
    }
    const char* fragment = name == kTextured ? texturedFragmentSource()
                           : name == kGray   ? grayFragmentSource()
                                             : nullptr;
    if (fragment == nullptr) {
        return nullptr;
    }
    GLProgram* program = GLProgram::createWithFragment(fragment);
    // A failed build is not stored, so the next request for the name compiles and logs again.
    if (program == nullptr) {
        logError("render", "built-in program \"%s\" failed to build", name.c_str());
        return nullptr;
    }
    return addProgram(name, program);
}

GLProgram* ProgramCache::addProgram(const std::string& name, GLProgram* program) {
    if (program == nullptr) {
        programs_.erase(name);
        return nullptr;
    }
    // Replacing an entry gives up the cache's hold on the older program.
    programs_[name] = program;
    return program;
}

}  // namespace engine
