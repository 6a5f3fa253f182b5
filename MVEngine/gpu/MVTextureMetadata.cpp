/*
 * Turns texture metadata into a dictionary and back. Writing passes the size, format and fill
 * colour through the forward transformers and stores the other values as they are. Reading runs
 * the reverse transformers, which mostly check the kind of a value, and then applies the range
 * checks in metadataWithDictionary, where the first problem ends the read with an error. The order
 * matters there: the size limits the mipmap level, and the level decides which minification
 * filters are allowed.
 */
#include "MVEngine/gpu/MVTextureMetadata.h"

#include <cmath>

#include "MVEngine/gpu/MVGL.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"

namespace {

// The description continues the sentence begun by the prefix, so callers pass a predicate: "has no
// size" gives "Texture metadata has no size".
pf::Error metadataError(const std::string& description) {
    return mv_errorWithCodeDescription(MVErrorCodeObjectCreationFailed, "Texture metadata " + description);
}

// A whole number stored under the key, none when absent, an error text when it is no whole number
// in range.
std::optional<std::string> readInteger(const pf::Value& dictionary, const char* key, long long minimum,
                                       long long maximum, long long* out) {
    // An absent key leaves *out untouched, so the caller's initial value stands. A stored null is
    // not absent: it is no number and gives the error text.
    const pf::Value& value = dictionary[key];
    if (value.isNil()) return std::nullopt;
    double number = value.doubleValue();
    // The comparison with floor rejects fractions such as 2.5, and the range check comes before
    // the cast, which would be undefined for a double that does not fit.
    if (!value.isNumber() || !std::isfinite(number) || std::floor(number) != number || number < minimum ||
        number > maximum)
        return MVStringWithFormat("has an invalid \"%s\": %s", key, value.description().c_str());
    *out = static_cast<long long>(number);
    return std::nullopt;
}

bool isOneOf(long long value, std::initializer_list<long long> allowed) {
    for (long long candidate : allowed)
        if (value == candidate) return true;
    return false;
}

}  // namespace

pf::Value MVTextureMetadata::sizeJSONTransformerForward(cv::Size2d size) {
    // The sides pass through float and "%g", which keeps six significant digits; that is enough
    // for whole sides up to the limit of 32768.
    return pf::Value(MVStringFromVector2({static_cast<float>(size.width), static_cast<float>(size.height)}));
}

std::optional<cv::Size2d> MVTextureMetadata::sizeJSONTransformerReverse(const pf::Value& value) {
    // Only the kind is checked here. Whole, positive and bounded sides are the business of
    // metadataWithDictionary.
    if (!value.isString()) return std::nullopt;
    MVVector2 vector = MVVector2FromString(value.string());
    return cv::Size2d(vector.x, vector.y);
}

pf::Value MVTextureMetadata::pixelFormatJSONTransformerForward(const MVGLPixelFormat& format) {
    return pf::Value(MVGLPixelFormatName(format));
}

// Accepts the bare format name, which the forward transformer writes, and also a dictionary with
// the enum's class name under "type" and the format name under "name". An unknown name gives none
// rather than a default format.
std::optional<MVGLPixelFormat> MVTextureMetadata::pixelFormatJSONTransformerReverse(const pf::Value& value) {
    const pf::Value* name = &value;
    if (value.isDictionary()) {
        if (value["type"] != pf::Value(MVGLPixelFormat::enumClassName)) return std::nullopt;
        name = &value["name"];
    }
    if (!name->isString()) return std::nullopt;
    const pf::Value& raw = MVGLPixelFormat::fieldNamesToValues()[*name];
    if (raw.isNil()) return std::nullopt;
    return MVGLPixelFormat(MVGLPixelFormatValue(raw));
}

pf::Value MVTextureMetadata::fillColorJSONTransformerForward(MVVector4 color) {
    return pf::Value(MVStringFromVector4(color));
}

std::optional<MVVector4> MVTextureMetadata::fillColorJSONTransformerReverse(const pf::Value& value) {
    // Besides the string form, a colour boxed as a vector struct is accepted.
    if (value.isString()) return MVVector4FromString(value.string());
    if (auto boxed = value.structValue<MVVector4>()) return *boxed;
    return std::nullopt;
}

pf::Value MVTextureMetadata::dictionaryValue() const {
    pf::Dictionary dictionary;
    dictionary.set("size", sizeJSONTransformerForward(size_));
    // A missing format is written as null, and such a dictionary cannot be read back, since the
    // reader demands a known format. A null generation ID, in contrast, reads back as none.
    dictionary.set("pixelFormat", pixelFormat_ ? pixelFormatJSONTransformerForward(*pixelFormat_) : pf::Value::null());
    dictionary.set("maxMipmapLevel", maxMipmapLevel_);
    dictionary.set("usingAlphaChannel", usingAlphaChannel_);
    dictionary.set("minFilterInterpolation", minFilterInterpolation_);
    dictionary.set("magFilterInterpolation", magFilterInterpolation_);
    dictionary.set("wrap", wrap_);
    dictionary.set("generationID", generationID_ ? pf::Value(*generationID_) : pf::Value::null());
    dictionary.set("fillColor", fillColorJSONTransformerForward(fillColor_));
    return pf::Value(std::move(dictionary));
}

pf::Result<std::shared_ptr<MVTextureMetadata>> MVTextureMetadata::metadataWithDictionary(const pf::Value& dictionary) {
    if (!dictionary.isDictionary()) return metadataError("is not a dictionary");
    auto metadata = std::make_shared<MVTextureMetadata>();

    std::optional<cv::Size2d> size = sizeJSONTransformerReverse(dictionary["size"]);
    if (!size) return metadataError("has no size");
    // Finiteness is tested first, and the lower bound of 1 keeps the logarithm below from going
    // negative.
    for (double side : {size->width, size->height})
        if (!std::isfinite(side) || std::floor(side) != side || side < 1 || side > kMVTextureMetadataMaxSide)
            return metadataError(MVStringWithFormat("has an invalid size (%g, %g)", size->width, size->height));
    metadata->size_ = *size;

    std::optional<MVGLPixelFormat> format = pixelFormatJSONTransformerReverse(dictionary["pixelFormat"]);
    if (!format)
        return metadataError(
            MVStringWithFormat("has an unknown pixel format %s", dictionary["pixelFormat"].description().c_str()));
    metadata->pixelFormat_ = format;

    long long levels = 0;
    // The longer side sets the limit, as each level halves it until one pixel is left: 300 x 200
    // gives floor(log2(300)) = 8, and 1 x 1 gives 0.
    long long maxLevels = static_cast<long long>(std::floor(std::log2(std::max(size->width, size->height))));
    if (auto problem = readInteger(dictionary, "maxMipmapLevel", 0, maxLevels, &levels)) return metadataError(*problem);
    metadata->maxMipmapLevel_ = static_cast<int>(levels);

    const pf::Value& alpha = dictionary["usingAlphaChannel"];
    if (!alpha.isNil() && !alpha.isNumber()) return metadataError("has an invalid \"usingAlphaChannel\"");
    metadata->usingAlphaChannel_ = alpha.boolValue();

    // The zeros are no valid filter or wrap mode, so a key that is absent passes readInteger but
    // fails the checks below. These three keys are therefore required, while "maxMipmapLevel" may
    // be left out.
    long long minFilter = 0, magFilter = 0, wrap = 0;
    for (auto [key, out] : {std::pair{"minFilterInterpolation", &minFilter},
                            std::pair{"magFilterInterpolation", &magFilter}, std::pair{"wrap", &wrap}})
        if (auto problem = readInteger(dictionary, key, 0, 0xFFFFFFFFll, out)) return metadataError(*problem);
    // Filters that read between mipmap levels need levels to read: GL_LINEAR_MIPMAP_LINEAR is
    // accepted with maxMipmapLevel 3 and rejected with 0.
    bool mipmapFilter = levels > 0 && isOneOf(minFilter, {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                                          GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR});
    if (!isOneOf(minFilter, {GL_NEAREST, GL_LINEAR}) && !mipmapFilter)
        return metadataError(MVStringWithFormat("has an invalid minification filter %lld", minFilter));
    if (!isOneOf(magFilter, {GL_NEAREST, GL_LINEAR}))
        return metadataError(MVStringWithFormat("has an invalid magnification filter %lld", magFilter));
    if (!isOneOf(wrap, {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT}))
        return metadataError(MVStringWithFormat("has an invalid wrap mode %lld", wrap));
    metadata->minFilterInterpolation_ = static_cast<MVTextureInterpolation>(minFilter);
    metadata->magFilterInterpolation_ = static_cast<MVTextureInterpolation>(magFilter);
    metadata->wrap_ = static_cast<unsigned>(wrap);

    const pf::Value& generationID = dictionary["generationID"];
    if (generationID.isString())
        metadata->generationID_ = generationID.string();
    else if (!generationID.isNil() && !generationID.isNull())
        return metadataError("has an invalid \"generationID\"");

    const pf::Value& fillColor = dictionary["fillColor"];
    // An absent colour keeps the default of a new metadata object; a value that is present but
    // unreadable is an error.
    if (!fillColor.isNil()) {
        std::optional<MVVector4> color = fillColorJSONTransformerReverse(fillColor);
        if (!color) return metadataError("has an invalid \"fillColor\"");
        metadata->fillColor_ = *color;
    }
    return metadata;
}
