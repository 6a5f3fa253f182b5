/*
 * Recognises drawing in place by comparing the two pointers, so distinct textures of equal size
 * and content still give the input itself.
 */
#include "MVEngine/processors/framework/MVPassSourceTexture.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVTexture> MVPassSourceTexture(const std::shared_ptr<MVTexture>& input,
                                               const std::shared_ptr<MVTexture>& output) {
    MVParameterAssert(input, "Given input texture cannot be nil");
    return input == output ? MVTexture::textureWithPropertiesOf(*input) : input;
}
