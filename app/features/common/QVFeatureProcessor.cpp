/*
 * Makes the one-pixel mask by clearing it to ones, of which red is kept.
 */
#include "app/features/common/QVFeatureProcessor.h"

#include "MVEngine/gpu/MVTexture.h"

std::shared_ptr<MVTexture> qv_fullStrengthMaskTexture() {
    auto mask = MVTexture::byteRedTextureWithSize(cv::Size2d(1, 1));
    mask->clearWithColor(MVVector4{1, 1, 1, 1});
    return mask;
}
