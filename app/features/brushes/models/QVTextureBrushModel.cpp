/*
 * Finds tip images for the texture brush models and carries the premultipliedAlpha flag between
 * model and brush. The two tip methods get their image loader in the same way, but one makes
 * textures and the other only asks whether the images exist. The mapped-value methods handle
 * "premultipliedAlpha" and leave other keys to the base; validateMappedValue must have accepted
 * the brush before applyMappedValue casts it.
 */
#include "app/features/brushes/models/QVTextureBrushModel.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVTextureBrush.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/Injector.h"

const QVBrushPropertyMap& QVTextureBrushModel::brushPropertyMap() {
    static const QVBrushPropertyMap map =
        qv_brushPropertyMapAdding(QVBrushModel::brushPropertyMap(), {"premultipliedAlpha"});
    return map;
}

pf::Result<std::vector<std::shared_ptr<MVTexture>>> QVTextureBrushModel::loadTexturesForTipNames(
    const std::vector<std::string>& tipNames) {
    auto injector = pf::Injector::defaultInjector();
    auto loader = injector ? injector->get<MVImageLoader>() : nullptr;
    // Covers both a missing default injector and an injector that gives no loader.
    if (!loader) loader = MVImageLoader::sharedInstance();
    std::vector<std::shared_ptr<MVTexture>> textures;
    textures.reserve(tipNames.size());
    for (const auto& name : tipNames) {
        auto image = loader->imageNamed(name);
        // An error on one name discards the textures made so far, so the caller gets either the
        // whole set or none.
        if (!image) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "No brush tip image named \"" + name + "\"");
        auto texture = MVTexture::textureWithUIImage(image);
        // The components are read from the finished texture, so validateTipImages, which makes
        // none, does not cover this check or the size check below.
        if (texture->components() != MVGLPixelComponentsRGBA)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The brush tip image \"" + name + "\" is not in colour");
        // Comparing each tip with the first is enough to make all sizes equal. With tips of 64x64,
        // 64x64 and 32x32 the third fails, and the message names the third and the first.
        if (!textures.empty() && texture->size() != textures.front()->size())
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The brush tip image \"" + name +
                                                                "\" differs in size from \"" + tipNames.front() + "\"");
        textures.push_back(std::move(texture));
    }
    return textures;
}

pf::Status QVTextureBrushModel::validateTipImages(const std::string& field,
                                                  const std::vector<std::string>& tipNames) const {
    auto injector = pf::Injector::defaultInjector();
    auto loader = injector ? injector->get<MVImageLoader>() : nullptr;
    if (!loader) loader = MVImageLoader::sharedInstance();
    // Stops at the first name without an image, so the error names one tip even if several are
    // missing. An empty list passes.
    for (const auto& name : tipNames)
        if (!loader->imageNamed(name))
            return pf::Error(QVErrorDomain, QVErrorCodeNotFound,
                             "The " + objectClass().name() + " value of " + field +
                                 " cannot be used: no brush tip image named \"" + name + "\"");
    return {};
}

pf::Status QVTextureBrushModel::validateMappedValue(const MVBrush& brush, const std::string& key,
                                                    const pf::Value& value) const {
    if (key != "premultipliedAlpha") return QVBrushModel::validateMappedValue(brush, key, value);
    if (!dynamic_cast<const MVTextureBrush*>(&brush))
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A " + brush.className() + " stamps no tip images");
    // Any number is accepted, not just 0 and 1; boolValue turns it into the flag when it is
    // applied.
    if (!value.isNumber()) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "Not a boolean: " + value.description());
    return {};
}

void QVTextureBrushModel::applyMappedValue(MVBrush& brush, const std::string& key, const pf::Value& value) const {
    if (key != "premultipliedAlpha") return QVBrushModel::applyMappedValue(brush, key, value);
    // The static cast is unchecked: on a brush that is no MVTextureBrush it would be undefined
    // behaviour, which validateMappedValue prevents by refusing such a brush.
    static_cast<MVTextureBrush&>(brush).setPremultipliedAlpha(value.boolValue());
}

pf::Value QVTextureBrushModel::mappedValueOfBrush(const MVBrush& brush, const std::string& key) const {
    if (key != "premultipliedAlpha") return QVBrushModel::mappedValueOfBrush(brush, key);
    const auto* texture = dynamic_cast<const MVTextureBrush*>(&brush);
    // A brush that stamps no tip images gives an empty value, which stays distinct from a flag
    // that is false.
    return texture ? pf::Value(texture->premultipliedAlpha()) : pf::Value();
}
