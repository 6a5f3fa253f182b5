/*
 * Resolves image names to textures for a layer's description, and fills in the textures that one
 * frame pass samples. The description may hold null for a texture that was not named or not found.
 * The pass object never does: its setters swap null for a one-pixel texture and record whether a
 * real base and base mask were given. Code that draws can therefore use the pass object's textures
 * without null checks.
 */
#include "app/features/common/frames/QVImageFrame.h"

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVLogger.h"
#include "platform/runtime/Injector.h"

namespace {

std::shared_ptr<MVTexture> imageFrameByteTexture(int type, cv::Scalar value) {
    return MVTexture::textureWithImage(cv::Mat(1, 1, type, value));
}

std::shared_ptr<MVTexture> imageFrameTextureForOptionalName(const std::optional<std::string>& name) {
    return name ? QVFrameModel::textureForImageNamed(*name) : nullptr;
}

}  // namespace

std::shared_ptr<MVTexture> QVFrameModel::textureForImageNamed(const std::string& name) {
    std::shared_ptr<MVImageLoader> loader;
    // An injected loader takes precedence; the shared one serves when there is no injector or it
    // supplies no loader.
    if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
    if (!loader) loader = MVImageLoader::sharedInstance();
    if (auto image = loader->imageNamed(name)) return MVTexture::textureWithUIImage(image);
    MVLogError("Frame layer: no image named \"%s\"; the layer is drawn without it", name.c_str());
    return nullptr;
}

QVFrameModel::QVFrameModel(const std::optional<std::string>& baseTextureName,
                           const std::optional<std::string>& baseMaskName,
                           const std::optional<std::string>& frameMaskName, unsigned frameType)
    : QVFrameModel(frameMaskName, frameType) {
    baseTexture_ = imageFrameTextureForOptionalName(baseTextureName);
    baseMaskTexture_ = imageFrameTextureForOptionalName(baseMaskName);
}

// Three outcomes: no name leaves the mask null, a found name gives its texture, and a name that
// fails to load gives one pixel of 0. An empty string still counts as a name and is looked up.
QVFrameModel::QVFrameModel(const std::optional<std::string>& frameMaskName, unsigned frameType)
    : QVFrameModel(imageFrameTextureForOptionalName(frameMaskName), frameType) {
    // A named mask the bundle lacks covers nothing, rather than the whole photo.
    if (frameMaskName && !frameMaskTexture_) frameMaskTexture_ = imageFrameByteTexture(CV_8UC1, cv::Scalar(0));
}

QVFrameModel::QVFrameModel(std::shared_ptr<MVTexture> frameMask, unsigned frameType)
    : frameMaskTexture_(std::move(frameMask)), frameType_(frameType) {}

QVImageFrame::QVImageFrame() : QVImageFrame(nullptr, nullptr, nullptr, 0, false) {}

QVImageFrame::QVImageFrame(std::shared_ptr<MVTexture> baseTexture, std::shared_ptr<MVTexture> baseMask,
                           std::shared_ptr<MVTexture> frameMask, unsigned frameType, bool mapBaseToFullImageSize)
    : frameType_(frameType), mapBaseToFullImageSize_(mapBaseToFullImageSize) {
    // Set through the setters rather than the initializer list, so that null arguments get their
    // defaults and the base flags match.
    setBaseTexture(std::move(baseTexture));
    setBaseMask(std::move(baseMask));
    setFrameMask(std::move(frameMask));
}

void QVImageFrame::setBaseTexture(std::shared_ptr<MVTexture> texture) {
    // Recorded before the move below, which empties the pointer, and before a default could pass
    // for a real base.
    hasBaseTexture_ = texture != nullptr;
    baseTexture_ = texture ? std::move(texture) : defaultBaseTexture();
}

void QVImageFrame::setBaseMask(std::shared_ptr<MVTexture> texture) {
    hasBaseMask_ = texture != nullptr;
    baseMask_ = texture ? std::move(texture) : defaultBaseMask();
}

void QVImageFrame::setFrameMask(std::shared_ptr<MVTexture> texture) {
    frameMask_ = texture ? std::move(texture) : defaultFrameMask();
}

std::shared_ptr<MVTexture> QVImageFrame::defaultBaseTexture() {
    return imageFrameByteTexture(CV_8UC4, cv::Scalar(0, 0, 0, 0));
}

std::shared_ptr<MVTexture> QVImageFrame::defaultBaseMask() {
    return imageFrameByteTexture(CV_8UC1, cv::Scalar(0));
}

std::shared_ptr<MVTexture> QVImageFrame::defaultFrameMask() {
    // A byte of 255 samples as 1.0 at every coordinate, so the one pixel means full coverage at
    // any output size.
    return imageFrameByteTexture(CV_8UC1, cv::Scalar(255));
}
