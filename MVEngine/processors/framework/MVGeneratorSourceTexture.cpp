/*
 * Allocates a one-by-one byte RGBA texture and clears it to white before returning it.
 */
#include "MVEngine/processors/framework/MVGeneratorSourceTexture.h"

#include "MVEngine/gpu/MVTexture.h"

std::shared_ptr<MVTexture> MVGeneratorSourceTexture() {
    auto texture = MVTexture::byteRGBATextureWithSize({1, 1});
    texture->clearWithColor({1, 1, 1, 1});
    return texture;
}
