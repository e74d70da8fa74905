/*
 * Records uniform values by name and replays them on the shared program when apply() runs; until
 * then the setters touch no GL state. Each name has one slot, and setting it again overwrites the
 * value and its kind. apply() makes the program current, then sends the values in the order their
 * names were first set.
 */
#include "engine/render/ProgramState.h"

#include <algorithm>
#include <iterator>

#include "engine/render/detail/Binding.h"

namespace engine {

ProgramState* ProgramState::create(GLProgram* program) {
    if (program == nullptr) {
        return nullptr;
    }
    auto* state = new ProgramState();
    state->program_ = program;
    state->autorelease();
    return state;
}

// Searches linearly and appends when the name is new. The reference is good only until the next
// append, which may move the vector's storage, so the setters fill it at once.
ProgramState::Value& ProgramState::slot(const std::string& name, Kind kind) {
    auto it = std::find_if(values_.begin(), values_.end(), [&](const Value& v) { return v.name == name; });
    if (it == values_.end()) {
        values_.emplace_back();
        it = values_.end() - 1;
        it->name = name;
    }
    it->kind = kind;
    return *it;
}

void ProgramState::setUniform(const std::string& name, float v) {
    slot(name, Kind::Float).f[0] = v;
}

void ProgramState::setUniform(const std::string& name, float x, float y) {
    Value& s = slot(name, Kind::Vec2);
    s.f[0] = x;
    s.f[1] = y;
}

void ProgramState::setUniform(const std::string& name, float x, float y, float z) {
    Value& s = slot(name, Kind::Vec3);
    s.f[0] = x;
    s.f[1] = y;
    s.f[2] = z;
}

void ProgramState::setUniform(const std::string& name, float x, float y, float z, float w) {
    Value& s = slot(name, Kind::Vec4);
    s.f[0] = x;
    s.f[1] = y;
    s.f[2] = z;
    s.f[3] = w;
}

void ProgramState::setUniform(const std::string& name, const Mat4& m) {
    std::copy(std::begin(m.m), std::end(m.m), slot(name, Kind::Mat4).f);
}

void ProgramState::setUniformInt(const std::string& name, int v) {
    slot(name, Kind::Int).i = v;
}

void ProgramState::setUniformTexture(const std::string& name, Texture2D* texture, int unit) {
    if (texture == nullptr) {
        // Removes the slot whatever its kind, so a null texture also drops a float set under that
        // name.
        values_.erase(std::remove_if(values_.begin(), values_.end(), [&](const Value& v) { return v.name == name; }),
                      values_.end());
        return;
    }
    Value& s = slot(name, Kind::Texture);
    s.texture = texture;
    // Unit 0 would replace the quad's own texture, so 0 becomes 1 and 9 becomes 7.
    s.i = std::clamp(unit, 1, 7);
}

void ProgramState::apply() {
    // create() refuses a null program, so there is no check here.
    GLProgram* p = program_.get();
    p->use();
    for (const Value& v : values_) {
        switch (v.kind) {
            case Kind::Float:
                p->setUniform(v.name, v.f[0]);
                break;
            case Kind::Vec2:
                p->setUniform(v.name, v.f[0], v.f[1]);
                break;
            case Kind::Vec3:
                p->setUniform(v.name, v.f[0], v.f[1], v.f[2]);
                break;
            case Kind::Vec4:
                p->setUniform(v.name, v.f[0], v.f[1], v.f[2], v.f[3]);
                break;
            case Kind::Mat4: {
                Mat4 m;
                std::copy(v.f, v.f + 16, m.m);
                p->setUniform(v.name, m);
                break;
            }
            case Kind::Int:
                p->setUniformInt(v.name, v.i);
                break;
            case Kind::Texture:
                // The unit is bound only when the program has the sampler; otherwise its present
                // binding is left alone.
                if (p->setUniformInt(v.name, v.i)) {
                    detail::bindTextureUnit(v.i, v.texture->getName());
                }
                break;
        }
    }
}

}  // namespace engine
