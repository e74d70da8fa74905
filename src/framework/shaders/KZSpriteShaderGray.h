#pragma once

#include "engine/render/GLProgram.h"
#include "framework/nodes/KZSprite.h"

namespace framework {

/// Owner of the grey program (vertex colour x texture, then 0.299 r + 0.587 g + 0.114 b, alpha kept), which the
/// touch base's grey state gives a node; the sprite itself starts greyed.
class KZSpriteShaderGray : public KZSprite {
public:
    /// The grey program, built on first use and shared from then on.
    static engine::GLProgram* getShader();
    static KZSpriteShaderGray* create(engine::Texture2D* texture);
    virtual void onInit() { setGrayEnabled(true, true); }
};

}  // namespace framework
