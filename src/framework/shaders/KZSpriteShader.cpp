/*
 * Builds fragment programs by name and draws sprites through them. Initialising a sprite asks
 * addShader for its program, gives the sprite a program state of its own on it and then calls the
 * subclass hook. Each draw binds the mask and the subclass parameters to that state before the
 * inherited drawing runs. Programs and the list of failed names are shared by the whole process,
 * while parameter values stay with the sprite. The mosaic sprite at the end supplies one such
 * source and its two parameters.
 */
#include "framework/shaders/KZSpriteShader.h"

#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/Texture2D.h"

namespace framework {

namespace {
// Names whose source did not build: asked again, they answer null instead of compiling again.
std::unordered_set<std::string>& failedNames() {
    static std::unordered_set<std::string> names;
    return names;
}
}  // namespace

engine::GLProgram* KZSpriteShader::addShader(const std::string& name, const std::string& frag) {
    engine::ProgramCache* cache = engine::ProgramCache::getInstance();
    if (cache->hasProgram(name)) {
        return cache->getProgram(name);
    }
    if (failedNames().count(name) != 0) {
        return nullptr;
    }
    // Reached once per name: success puts the name in the cache, failure in failedNames(), and
    // both are checked above.
    engine::GLProgram* program = engine::GLProgram::createWithFragment(frag);
    if (program == nullptr) {
        engine::logError("KZUtils", "%s: %s", "addShader", ("program \"" + name + "\" did not build").c_str());
        failedNames().insert(name);
        return nullptr;
    }
    return cache->addProgram(name, program);
}

engine::GLProgram* KZSpriteShader::getShader(const std::string& name) {
    engine::ProgramCache* cache = engine::ProgramCache::getInstance();
    return cache->hasProgram(name) ? cache->getProgram(name) : nullptr;
}

bool KZSpriteShader::initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) {
    if (texture == nullptr || !KZSpriteBlendEquation::initWithTexture(texture, rect, rotated)) {
        return false;
    }
    // A program that did not build does not fail the initialisation: the sprite keeps the state it
    // had, the mask location stays -1 and onInitShaderEnded() still runs.
    engine::GLProgram* program = addShader(getShaderName(), getShaderFrag());
    maskLocation_ = program != nullptr ? program->getUniformLocation("u_mask") : -1;
    if (program != nullptr) {
        setProgramState(engine::ProgramState::create(program));
    }
    onInitShaderEnded();
    return true;
}

void KZSpriteShader::onDrawBindParameters(engine::ProgramState&) {}

void KZSpriteShader::draw(engine::DrawContext& context, const engine::AffineTransform& world, bool worldChanged) {
    if (engine::ProgramState* state = getProgramState()) {
        if (mask_ && maskLocation_ != -1) {
            state->setUniformTexture("u_mask", mask_.get(), 1);
        }
        onDrawBindParameters(*state);
    }
    KZSpriteBlendEquation::draw(context, world, worldChanged);
}

// `offset` is the fragment's place inside its block, and taking it away gives the fragments of a
// block the same samples. With blocks of 12 and one texture pixel per screen pixel, fragments 24
// and 29 have x offsets 0 and 5, so both start from 24. The sum of 12 x 12 samples is then divided
// by 144.
const char* KZSpriteShaderMosaic::fragmentSource() {
    // GLSL ES 1.00 loops need constant bounds: blocks up to 64 pixels, cut short at `mosaic`.
    return R"(precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec2 resolution;
uniform float mosaic;
void main() {
    vec2 offset = mod(floor(gl_FragCoord.xy), mosaic);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 64; ++i) {
        if (float(i) >= mosaic) {
            break;
        }
        for (int j = 0; j < 64; ++j) {
            if (float(j) >= mosaic) {
                break;
            }
            sum += texture2D(u_texture, v_texCoord - (offset + vec2(float(i), float(j))) / resolution);
        }
    }
    gl_FragColor = sum / (mosaic * mosaic);
}
)";
}

void KZSpriteShaderMosaic::onDrawBindParameters(engine::ProgramState& state) {
    engine::Texture2D* texture = getTexture();
    state.setUniform("resolution", static_cast<float>(texture->getPixelsWide()),
                     static_cast<float>(texture->getPixelsHigh()));
    state.setUniform("mosaic", mosaic_);
}

}  // namespace framework
