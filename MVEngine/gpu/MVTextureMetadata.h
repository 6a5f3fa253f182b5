#pragma once

#include <memory>
#include <opencv2/core/types.hpp>
#include <optional>
#include <string>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVVector.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

// A texture's properties without its pixels, as the texture archiver stores them beside the
// pixels. A plain value: no checks of its own when set in code.
//
// Dictionary form: each property under its own name; "size" as "(%g, %g)", "pixelFormat" as the
// format's name, "fillColor" as "(%g, %g, %g, %g)" (a null colour as four "nan"), the others as
// numbers and strings.
class MVTextureMetadata : public pf::Object {
public:
    cv::Size2d size() const { return size_; }
    void setSize(cv::Size2d size) { size_ = size; }
    const std::optional<MVGLPixelFormat>& pixelFormat() const { return pixelFormat_; }
    void setPixelFormat(std::optional<MVGLPixelFormat> pixelFormat) { pixelFormat_ = pixelFormat; }
    int maxMipmapLevel() const { return maxMipmapLevel_; }
    void setMaxMipmapLevel(int level) { maxMipmapLevel_ = level; }
    bool usingAlphaChannel() const { return usingAlphaChannel_; }
    void setUsingAlphaChannel(bool using_) { usingAlphaChannel_ = using_; }
    MVTextureInterpolation minFilterInterpolation() const { return minFilterInterpolation_; }
    void setMinFilterInterpolation(MVTextureInterpolation filter) { minFilterInterpolation_ = filter; }
    MVTextureInterpolation magFilterInterpolation() const { return magFilterInterpolation_; }
    void setMagFilterInterpolation(MVTextureInterpolation filter) { magFilterInterpolation_ = filter; }
    unsigned wrap() const { return wrap_; }
    void setWrap(unsigned wrap) { wrap_ = wrap; }
    const std::optional<std::string>& generationID() const { return generationID_; }
    void setGenerationID(std::optional<std::string> generationID) { generationID_ = std::move(generationID); }
    MVVector4 fillColor() const { return fillColor_; }
    void setFillColor(MVVector4 fillColor) { fillColor_ = fillColor; }

    pf::Value dictionaryValue() const;
    // Reads the dictionary form. Stored data is outside data: a missing or unknown pixel format, a
    // size that is not a whole positive number of pixels within kMVTextureMetadataMaxSide, a level
    // count or sampling parameter that no texture can have, or a value of the wrong kind is an
    // error, never an assertion or a huge allocation.
    static pf::Result<std::shared_ptr<MVTextureMetadata>> metadataWithDictionary(const pf::Value& dictionary);

    // The transformers of the dictionary form.
    static pf::Value sizeJSONTransformerForward(cv::Size2d size);
    static std::optional<cv::Size2d> sizeJSONTransformerReverse(const pf::Value& value);
    static pf::Value pixelFormatJSONTransformerForward(const MVGLPixelFormat& format);
    static std::optional<MVGLPixelFormat> pixelFormatJSONTransformerReverse(const pf::Value& value);
    static pf::Value fillColorJSONTransformerForward(MVVector4 color);
    static std::optional<MVVector4> fillColorJSONTransformerReverse(const pf::Value& value);

private:
    cv::Size2d size_;
    std::optional<MVGLPixelFormat> pixelFormat_;
    int maxMipmapLevel_ = 0;
    bool usingAlphaChannel_ = false;
    MVTextureInterpolation minFilterInterpolation_ = 0;
    MVTextureInterpolation magFilterInterpolation_ = 0;
    unsigned wrap_ = 0;
    std::optional<std::string> generationID_;
    MVVector4 fillColor_;
};

// The largest side of a texture that stored metadata may describe.
inline constexpr int kMVTextureMetadataMaxSide = 32768;
