#include "MVEngine/gpu/MVTextureMetadata.h"

#include <climits>
#include <cmath>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVPlatformGeometry.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"
#include "MVKit/MVTransformers.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {

// The description under both keys, so that readers that wrap the error (a model holding metadata)
// still tell what was wrong.
pf::Error metadataError(const std::string& description) {
    std::string text = "Texture metadata " + description;
    return mv_errorWithCode(MVErrorCodeObjectCreationFailed,
                            pf::Dictionary{{MVErrorDescriptionKey, text}, {pf::Error::DescriptionKey, text}});
}

// A whole number within [minimum, maximum], read strictly: the plain integer fields would take
// 1.5 as 1 and -1 as a huge unsigned value.
std::shared_ptr<const pf::ValueTransformer> wholeNumberJSONTransformer(long long minimum, long long maximum) {
    return pf::ValueTransformer::make(
        [minimum, maximum](const pf::Value& json) -> pf::Result<pf::Value> {
            double number = json.doubleValue();
            if (!json.isNumber() || json.type() == pf::Value::Type::Bool || !std::isfinite(number) ||
                std::floor(number) != number || number < double(minimum) || number > double(maximum))
                return metadataError(MVStringWithFormat("has an invalid number %s", json.description().c_str()));
            return json;
        },
        [](const pf::Value& value) -> pf::Result<pf::Value> { return value; });
}

bool isOneOf(long long value, std::initializer_list<long long> allowed) {
    for (long long candidate : allowed)
        if (value == candidate) return true;
    return false;
}

}  // namespace

// --- Transformers

std::shared_ptr<const pf::ValueTransformer> MVTextureMetadata::sizeJSONTransformer() {
    static const std::shared_ptr<const pf::ValueTransformer> transformer = pf::ValueTransformer::make(
        [](const pf::Value& json) -> pf::Result<pf::Value> {
            std::optional<cv::Size2d> size = sizeJSONTransformerReverse(json);
            return size ? pf::Value::fromStruct(MVPlatformSize(*size)) : pf::Value();
        },
        [](const pf::Value& value) -> pf::Result<pf::Value> {
            std::optional<pf::Size> size = value.structValue<pf::Size>();
            if (!size) return metadataError("size is not a size: " + value.description());
            return sizeJSONTransformerForward(MVCVSize(*size));
        });
    return transformer;
}

std::shared_ptr<const pf::ValueTransformer> MVTextureMetadata::pixelFormatJSONTransformer() {
    static const std::shared_ptr<const pf::ValueTransformer> transformer =
        MVTransformers::MVEnumTransformerForClass<MVGLPixelFormat>();
    return transformer;
}

std::shared_ptr<const pf::ValueTransformer> MVTextureMetadata::fillColorJSONTransformer() {
    static const std::shared_ptr<const pf::ValueTransformer> transformer =
        MVTransformers::transformerForTypeEncoding(pf::StructEncoding<MVVector4>::value);
    return transformer;
}

pf::Value MVTextureMetadata::sizeJSONTransformerForward(cv::Size2d size) {
    return pf::Value(MVStringFromVector2({static_cast<float>(size.width), static_cast<float>(size.height)}));
}

std::optional<cv::Size2d> MVTextureMetadata::sizeJSONTransformerReverse(const pf::Value& value) {
    if (!value.isString()) return std::nullopt;
    MVVector2 vector = MVVector2FromString(value.string());
    return cv::Size2d(vector.x, vector.y);
}

pf::Value MVTextureMetadata::pixelFormatJSONTransformerForward(const MVGLPixelFormat& format) {
    auto name = pixelFormatJSONTransformer()->reverseTransformedValue(pf::Value::fromStruct(format));
    return name ? *name : pf::Value();
}

std::optional<MVGLPixelFormat> MVTextureMetadata::pixelFormatJSONTransformerReverse(const pf::Value& value) {
    auto format = pixelFormatJSONTransformer()->transformedValue(value);
    if (!format) return std::nullopt;
    return format->structValue<MVGLPixelFormat>();
}

pf::Value MVTextureMetadata::fillColorJSONTransformerForward(MVVector4 color) {
    auto text = fillColorJSONTransformer()->reverseTransformedValue(pf::Value::fromStruct(color));
    return text ? *text : pf::Value();
}

std::optional<MVVector4> MVTextureMetadata::fillColorJSONTransformerReverse(const pf::Value& value) {
    if (auto boxed = value.structValue<MVVector4>()) return *boxed;
    auto color = fillColorJSONTransformer()->transformedValue(value);
    if (!color) return std::nullopt;
    return color->structValue<MVVector4>();
}

// --- Model

void MVTextureMetadata::describe(pf::ClassDescription<MVTextureMetadata>& d) {
    using M = MVTextureMetadata;
    d.field(
         "size", [](const M& m) { return MVPlatformSize(m.size()); },
         [](M& m, pf::Size size) { m.setSize(MVCVSize(size)); })
        .field("pixelFormat", &M::pixelFormat, &M::setPixelFormat)
        .field("maxMipmapLevel", &M::maxMipmapLevel, &M::setMaxMipmapLevel)
        .field("usingAlphaChannel", &M::usingAlphaChannel, &M::setUsingAlphaChannel)
        .field("minFilterInterpolation", &M::minFilterInterpolation, &M::setMinFilterInterpolation)
        .field("magFilterInterpolation", &M::magFilterInterpolation, &M::setMagFilterInterpolation)
        .field("wrap", &M::wrap, &M::setWrap)
        .field("generationID", &M::generationID, &M::setGenerationID)
        .field("fillColor", &M::fillColor, &M::setFillColor);
    d.jsonTransformer("size", sizeJSONTransformer())
        .jsonTransformer("pixelFormat", pixelFormatJSONTransformer())
        .jsonTransformer("fillColor", fillColorJSONTransformer())
        .jsonTransformer("maxMipmapLevel", wholeNumberJSONTransformer(0, INT_MAX));
    for (const char* key : {"minFilterInterpolation", "magFilterInterpolation", "wrap"})
        d.jsonTransformer(key, wholeNumberJSONTransformer(0, UINT_MAX));
}

pf::Status MVTextureMetadata::didLoad() {
    cv::Size2d size = size_;
    if (size.width == 0 && size.height == 0) return metadataError("has no size");
    for (double side : {size.width, size.height})
        if (!std::isfinite(side) || std::floor(side) != side || side < 1 || side > kMVTextureMetadataMaxSide)
            return metadataError(MVStringWithFormat("has an invalid size (%g, %g)", size.width, size.height));
    if (!pixelFormat_) return metadataError("has no pixel format");

    auto maxLevels = static_cast<int>(std::floor(std::log2(std::max(size.width, size.height))));
    if (maxMipmapLevel_ > maxLevels)
        return metadataError(
            MVStringWithFormat("has %d mipmap levels beyond the base level, more than a texture of "
                               "(%g, %g) can have",
                               maxMipmapLevel_, size.width, size.height));
    bool mipmapFilter =
        maxMipmapLevel_ > 0 && isOneOf(minFilterInterpolation_, {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                                                 GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR});
    if (!isOneOf(minFilterInterpolation_, {GL_NEAREST, GL_LINEAR}) && !mipmapFilter)
        return metadataError(MVStringWithFormat("has an invalid minification filter %u", minFilterInterpolation_));
    if (!isOneOf(magFilterInterpolation_, {GL_NEAREST, GL_LINEAR}))
        return metadataError(MVStringWithFormat("has an invalid magnification filter %u", magFilterInterpolation_));
    if (!isOneOf(wrap_, {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT}))
        return metadataError(MVStringWithFormat("has an invalid wrap mode %u", wrap_));
    return {};
}

// --- The JSON form

pf::Value MVTextureMetadata::dictionaryValue() const {
    auto json = pf::JsonModelAdapter::jsonFromModel(*this);
    // Every field has a JSON form: a failure is a fault of this class, not of data.
    MVAssert(json.ok(), "Texture metadata has no JSON form: %s", json.error().debugDescription().c_str());
    return *json;
}

pf::Result<std::shared_ptr<MVTextureMetadata>> MVTextureMetadata::metadataWithDictionary(const pf::Value& dictionary) {
    if (!dictionary.isDictionary()) return metadataError("is not a dictionary");
    auto metadata = pf::JsonModelAdapter::modelFromJson<MVTextureMetadata>(dictionary);
    if (!metadata) {
        if (mv_isMVDomain(metadata.error())) return metadata.error();
        return metadataError("cannot be read: " +
                             mv_description(metadata.error()).value_or(metadata.error().debugDescription()));
    }
    return metadata;
}
