/*
 * Builds the shared grey program through the same name cache as the shader sprites, and creates
 * sprites that onInit() turns grey, or null when there is no texture or initialisation fails.
 */
#include "framework/shaders/KZSpriteShaderGray.h"

#include "engine/render/ProgramCache.h"
#include "framework/shaders/KZSpriteShader.h"

namespace framework {

engine::GLProgram* KZSpriteShaderGray::getShader() {
    return KZSpriteShader::addShader("gray", engine::ProgramCache::grayFragmentSource());
}

KZSpriteShaderGray* KZSpriteShaderGray::create(engine::Texture2D* texture) {
    auto* sprite = new KZSpriteShaderGray();
    if (texture == nullptr || !sprite->initWithTexture(texture)) {
        delete sprite;
        return nullptr;
    }
    sprite->onInit();
    sprite->autorelease();
    return sprite;
}

}  // namespace framework
