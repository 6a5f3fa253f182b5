// The texture factory of MVTexture: the kind follows the pixel format and what the calling
// thread's context can render to.
#include <cmath>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVTextureMetadata.h"
#include "MVKit/MVAssert.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

// The class is resolved once, on the first call, and kept for the rest of the process; a local
// static is initialised a single time even when several threads arrive together.
MVTextureClass MVTexture::textureClass() {
    static const MVTextureClass memoryMapped = MVMMTexture::textureClass();
    return memoryMapped;
}

MVTextureClass MVTexture::defaultTextureClass() {
    return MVGLTexture::textureClass();
}

// Byte formats are answered before a context is looked up, so the result for them is the same on a
// thread that has none. Float formats depend on the current context: the same format can be
// accepted under one context and refused under another, and without a context it is refused.
bool MVTexture::pixelFormatSupportedByMemoryMappedTexture(MVGLPixelFormat pixelFormat) {
    MVGLPixelBitDepth bitDepth = pixelFormat.bitDepth();
    MVGLPixelDataType dataType = pixelFormat.dataType();
    if (bitDepth == MVGLPixelBitDepth8 && dataType == MVGLPixelDataTypeUnorm) return true;
    auto context = MVGLContext::currentContext();
    if (!context) return false;
    if (bitDepth == MVGLPixelBitDepth16 && dataType == MVGLPixelDataTypeFloat)
        return context->canRenderToHalfFloatTextures();
    if (bitDepth == MVGLPixelBitDepth32 && dataType == MVGLPixelDataTypeFloat)
        return context->canRenderToFloatTextures();
    // What is left, such as a 16-bit format that is not float, makes classForPixelFormat fall back
    // to the default class.
    return false;
}

MVTextureClass MVTexture::classForPixelFormat(MVGLPixelFormat pixelFormat) {
    return pixelFormatSupportedByMemoryMappedTexture(pixelFormat) ? textureClass() : defaultTextureClass();
}

std::shared_ptr<MVTexture> MVTexture::textureWithSize(cv::Size2d size, MVGLPixelFormat pixelFormat,
                                                      bool allocateMemory) {
    return classForPixelFormat(pixelFormat).make(size, pixelFormat, allocateMemory);
}

std::shared_ptr<MVTexture> MVTexture::textureWithImage(const cv::Mat& image) {
    MVGLPixelFormat pixelFormat = MVGLPixelFormat::withMatType(image.type());
    return classForPixelFormat(pixelFormat).makeWithImage(image);
}

std::shared_ptr<MVTexture> MVTexture::textureWithUIImage(const std::shared_ptr<pf::Image>& image) {
    MVParameterAssert(image, "Given image cannot be nil");
    // Upright and premultiplied in at most one pass (none for an upright opaque photo), then
    // loaded whole: the same bytes a drawing context's copy of the image gives, without its
    // three conversions.
    cv::Mat pixels = image->uprightPremultipliedMat();
    // A matrix whose rows have gaps between them is packed by the clone. For example, 10 RGBA
    // pixels kept in rows of 64 bytes become rows of 40 bytes.
    if (!pixels.isContinuous()) pixels = pixels.clone();
    return textureWithImage(pixels);
}

std::shared_ptr<MVTexture> MVTexture::byteRGBATextureWithSize(cv::Size2d size) {
    // Needs no lookup by format: 8-bit unorm is the case that is accepted with or without a
    // context.
    return textureClass().make(size, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
}

std::shared_ptr<MVTexture> MVTexture::byteRedTextureWithSize(cv::Size2d size) {
    return textureClass().make(size, MVGLPixelFormat(MVGLPixelFormatR8Unorm), true);
}

std::shared_ptr<MVTexture> MVTexture::textureWithPropertiesOf(const MVTexture& texture) {
    // The class is chosen anew from the format and the current context, so the result can be of
    // another class than the given texture.
    return classForPixelFormat(texture.pixelFormat()).makeWithPropertiesOf(texture);
}

// Mipmaps go straight to MVGLTexture, whatever the pixel format; textureWithMetadata follows the
// same rule.
std::shared_ptr<MVTexture> MVTexture::textureWithBaseLevelMipmapImage(const cv::Mat& image) {
    return MVGLTexture::makeWithBaseLevelMipmapImage(image);
}

std::shared_ptr<MVTexture> MVTexture::textureWithMipmapImages(const std::vector<cv::Mat>& images) {
    return MVGLTexture::makeWithMipmapImages(images);
}

std::shared_ptr<MVTextureMetadata> MVTexture::metadata() const {
    auto metadata = std::make_shared<MVTextureMetadata>();
    metadata->setSize(size());
    metadata->setPixelFormat(pixelFormat());
    metadata->setMaxMipmapLevel(maxMipmapLevel());
    metadata->setUsingAlphaChannel(usingAlphaChannel());
    metadata->setMinFilterInterpolation(minFilterInterpolation());
    metadata->setMagFilterInterpolation(magFilterInterpolation());
    metadata->setWrap(wrap());
    metadata->setGenerationID(generationID());
    metadata->setFillColor(fillColor());
    return metadata;
}

std::shared_ptr<MVTexture> MVTexture::textureWithMetadata(const std::shared_ptr<MVTextureMetadata>& metadata) {
    MVParameterAssert(metadata);
    // Metadata filled in by code may have no pixel format, and both branches below dereference it.
    MVParameterAssert(metadata->pixelFormat().has_value());
    std::shared_ptr<MVTexture> texture;
    // Level 0 means the base image alone, so the usual choice by format applies.
    if (metadata->maxMipmapLevel() != 0)
        texture =
            MVGLTexture::makeWithMaxMipmapLevel(metadata->size(), *metadata->pixelFormat(), metadata->maxMipmapLevel());
    else
        texture = textureWithSize(metadata->size(), *metadata->pixelFormat(), true);
    // The sampling state is set after creation because neither way of making the texture takes it.
    // The generation ID and the fill colour of the metadata are not applied here.
    texture->setUsingAlphaChannel(metadata->usingAlphaChannel());
    texture->setMinFilterInterpolation(metadata->minFilterInterpolation());
    texture->setMagFilterInterpolation(metadata->magFilterInterpolation());
    texture->setWrap(metadata->wrap());
    return texture;
}
