#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/render/GLProgram.h"

namespace engine {

/// Programs by name for the whole process. The built-in ones are made on first request: kTextured (texture x
/// vertex colour) and kGray (the same turned to grey by luminance, alpha kept). Main (GL) thread only.
class ProgramCache {
public:
    static constexpr const char* kTextured = "textured";
    static constexpr const char* kGray = "gray";

    static ProgramCache* getInstance();

    /// The program under the name, building a built-in one when needed; null for an unknown name.
    GLProgram* getProgram(const std::string& name);
    /// Stores the program under the name (replacing an older entry) and returns it; a null program removes it.
    GLProgram* addProgram(const std::string& name, GLProgram* program);
    bool hasProgram(const std::string& name) const { return programs_.count(name) != 0; }
    /// Drops every program; call before the GL context goes away.
    void removeAllPrograms() { programs_.clear(); }

    /// Fragment sources of the built-in programs (usable as templates for custom programs).
    static const char* texturedFragmentSource();
    static const char* grayFragmentSource();

private:
    std::unordered_map<std::string, RefPtr<GLProgram>> programs_;
};

}  // namespace engine
