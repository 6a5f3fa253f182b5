#include "app/features/common/frames/QVPatternModels.h"

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVTransformers.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"

pf::Status QVPatternModelLight::didLoad() {
    if (!suggestedColorIsSet()) setSuggestedColor(defaultSuggestedColor());
    return {};
}

const MVKeySet& QVPatternModelLight::serializableKeyPaths() {
    static const MVKeySet keys = {"baseTextureName", "baseMaskTextureName", "mapBaseToFullImageSize", "isTileable",
                                  "angle",           "translation",         "suggestedColor"};
    return keys;
}

void QVPatternModelLight::describe(pf::ClassDescription<QVPatternModelLight>& d) {
    d.jsonTransformer("suggestedColor", MVTransformers::MVVector3Transformer());
    d.jsonTransformer("translation", MVTransformers::MVVector2Transformer());
}

QVPatternModel::QVPatternModel(const QVPatternModelLight& light) {
    setBaseTextureName(light.baseTextureName());
    setBaseMaskTextureName(light.baseMaskTextureName());
    setMapBaseToFullImageSize(light.mapBaseToFullImageSize());
    setIsTileable(light.isTileable());
    setAngle(light.angle());
    setTranslation(light.translation());
    setSuggestedColor(light.suggestedColor());
}

QVPatternModels::QVPatternModels(const pf::Bundle& bundle) {
    const auto path = bundle.pathForResource("QVPatternModels", "json");
    MVAssert(path, "Pattern models cannot be found");
    auto json = pf::Json::readFile(*path);
    MVAssert(json.ok(), "Error while deserializing data: %s", json.ok() ? "" : json.error().debugDescription().c_str());
    const pf::Dictionary* root = json->asDictionary();
    MVAssert(root, "Root object must be a dictionary");
    for (const auto& [key, value] : *root) {
        const std::string* name = key.asString();
        MVAssert(name, "Root object must be a dictionary");
        auto entry = pf::JsonModelAdapter::modelFromJson<QVPatternModelLight>(value);
        MVAssert(entry.ok(), "Error while deserializing data: %s",
                 entry.ok() ? "" : entry.error().debugDescription().c_str());
        models_.emplace(*name, std::move(entry).value());
    }
    MVAssert(models_.count(SolidPatternName), "The pattern models lack \"%s\"", std::string(SolidPatternName).c_str());
}

QVPatternModels& QVPatternModels::shared() {
    static QVPatternModels models(pf::Bundle::main());
    return models;
}

std::shared_ptr<QVPatternModel> QVPatternModels::modelForPatternName(std::string_view patternName) {
    return shared().modelNamed(patternName);
}

std::shared_ptr<QVPatternModel> QVPatternModels::modelForStoredPatternName(std::string_view patternName) {
    return shared().storedModelNamed(patternName);
}

std::shared_ptr<const QVPatternModelLight> QVPatternModels::entryForPatternName(std::string_view patternName) {
    return shared().entryNamed(patternName);
}

std::optional<std::string> QVPatternModels::patternNameOfItemValue(const pf::Value& value,
                                                                   const std::string& itemKeyPath) {
    const std::string* name = value.asString();
    if (!name || !entryForPatternName(*name)) {
        MVLogError("The pattern item %s names no pattern of the catalogue (%s); nothing changes", itemKeyPath.c_str(),
                   value.description().c_str());
        return std::nullopt;
    }
    return *name;
}

std::shared_ptr<const QVPatternModelLight> QVPatternModels::entryNamed(std::string_view patternName) const {
    auto found = models_.find(patternName);
    return found == models_.end() ? nullptr : found->second;
}

std::shared_ptr<QVPatternModel> QVPatternModels::modelNamed(std::string_view patternName) const {
    auto entry = entryNamed(patternName);
    if (!entry)
        MVRaiseParameterAssertion("patternModels.models[patternName]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  "No pattern named \"" + std::string(patternName) + "\"");
    return makeModel(patternName, *entry);
}

std::shared_ptr<QVPatternModel> QVPatternModels::storedModelNamed(std::string_view patternName) const {
    if (auto entry = entryNamed(patternName)) return makeModel(patternName, *entry);
    MVLogError("No pattern named \"%s\": the solid pattern is used instead", std::string(patternName).c_str());
    return makeModel(SolidPatternName, *entryNamed(SolidPatternName));
}

std::shared_ptr<QVPatternModel> QVPatternModels::makeModel(std::string_view patternName,
                                                           const QVPatternModelLight& entry) const {
    auto model = std::make_shared<QVPatternModel>(entry);
    auto textureNamed = [&](const std::optional<std::string>& imageName) -> std::shared_ptr<MVTexture> {
        if (!imageName) return nullptr;
        auto image = imageNamed(patternName, *imageName);
        return image ? MVTexture::textureWithUIImage(image) : nullptr;
    };
    model->setBaseTexture(textureNamed(entry.baseTextureName()));
    model->setBaseMaskTexture(textureNamed(entry.baseMaskTextureName()));
    if (!model->baseTexture() && !model->baseMaskTexture())
        model->setBaseMaskTexture(MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255))));
    return model;
}

std::shared_ptr<pf::Image> QVPatternModels::imageNamed(std::string_view patternName,
                                                       const std::string& imageName) const {
    std::shared_ptr<pf::Image> image;
    {
        std::lock_guard lock(imagesMutex_);
        auto cached = images_.find(imageName);
        if (cached != images_.end()) {
            image = cached->second;
        } else {
            std::shared_ptr<MVImageLoader> loader;
            if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
            if (!loader) loader = MVImageLoader::sharedInstance();
            image = loader->imageNamed(imageName);
            images_.emplace(imageName, image);
        }
    }
    if (!image)
        MVLogError("Pattern \"%s\": no image named \"%s\"; the pattern is drawn without it",
                   std::string(patternName).c_str(), imageName.c_str());
    return image;
}
