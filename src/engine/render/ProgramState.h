#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Texture2D.h"

namespace engine {

/// A program plus uniform values of one user (a node). Many states may share one program; the renderer applies a
/// quad command's state right before drawing it, so two sprites with their own values draw with their own values
/// (and are not batched together).
class ProgramState : public Ref {
public:
    /// Returns an autoreleased state, or null when program is null.
    static ProgramState* create(GLProgram* program);

    GLProgram* getProgram() const { return program_.get(); }

    void setUniform(const std::string& name, float v);
    void setUniform(const std::string& name, float x, float y);
    void setUniform(const std::string& name, float x, float y, float z);
    void setUniform(const std::string& name, float x, float y, float z, float w);
    void setUniform(const std::string& name, const Mat4& m);
    void setUniformInt(const std::string& name, int v);
    /// Binds the texture to a sampler uniform on the given unit (1..7; unit 0 is the quad's own texture). A null
    /// texture removes the binding.
    void setUniformTexture(const std::string& name, Texture2D* texture, int unit = 1);

    /// Sets every stored value on the program (the renderer calls this before drawing with the state).
    void apply();

protected:
    ProgramState() = default;

private:
    enum class Kind { Float, Vec2, Vec3, Vec4, Mat4, Int, Texture };
    struct Value {
        std::string name;
        Kind kind = Kind::Float;
        float f[16] = {};
        int i = 0;
        RefPtr<Texture2D> texture;
    };
    Value& slot(const std::string& name, Kind kind);

    RefPtr<GLProgram> program_;
    std::vector<Value> values_;
};

}  // namespace engine
