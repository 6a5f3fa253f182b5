/*
 * Reads the pattern catalogue from JSON into entries kept by name, and turns an entry into a
 * drawable model with new textures on request. The static lookups forward to one shared instance.
 * An unknown name gives null from entryNamed, an assertion from modelNamed and the solid pattern
 * from storedModelNamed. The entry map is filled only in the constructor and read without a lock,
 * while the image cache grows during lookups and has a mutex.
 */
#include "app/features/common/frames/QVPatternModels.h"

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"

pf::Status QVPatternModelLight::didLoad() {
    if (!suggestedColorIsSet()) setSuggestedColor(defaultSuggestedColor());
    return {};
}

const MVKeySet& QVPatternModelLight::serializableKeyPaths() {
    // The set is written out by hand, so a property added to the class must be added here as well
    // to count as serializable.
    static const MVKeySet keys = {"baseTextureName", "baseMaskTextureName", "mapBaseToFullImageSize", "isTileable",
                                  "angle",           "translation",         "suggestedColor"};
    return keys;
}

void QVPatternModelLight::describe(pf::ClassDescription<QVPatternModelLight>& d) {
    d.jsonTransformer("suggestedColor", MVTransformers::MVVector3Transformer());
    d.jsonTransformer("translation", MVTransformers::MVVector2Transformer());
}

// Copies field by field, so a new field of the entry needs a line here or it is lost in the
// drawable model. Both textures stay null until makeModel sets them.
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
    // The catalogue ships with the application. One that cannot be read (edited by hand, cut
    // short) leaves the solid pattern alone, which needs no entry, and is said once with the file
    // and the cause; the program goes on.
    const auto path = bundle.pathForResource("QVPatternModels", "json");
    // Serves as both message and failure flag: it stays empty only when the file was found, parsed
    // and read to its last entry.
    std::string cause;
    if (!path) {
        cause = "it is not in the bundle";
    } else if (auto json = pf::Json::readFile(*path); !json) {
        cause = qv_errorCauseDescription(json.error());
    } else if (const pf::Dictionary* root = json->asDictionary(); !root) {
        cause = "its top level is not an object";
    } else {
        for (const auto& [key, value] : *root) {
            const std::string* name = key.asString();
            if (!name) {
                cause = "a pattern has no name";
                break;
            }
            auto entry = pf::JsonModelAdapter::modelFromJson<QVPatternModelLight>(value);
            if (!entry) {
                // One unreadable entry ends the loop and fails the whole file, with the pattern's
                // name put before the cause.
                cause = "the pattern " + *name + ": " + qv_errorCauseDescription(entry.error());
                break;
            }
            models_.emplace(*name, std::move(entry).value());
        }
    }
    if (!cause.empty()) {
        MVLogError("Frames offer the solid pattern alone: the pattern file %s cannot be read: %s",
                   path ? path->c_str() : "QVPatternModels.json", cause.c_str());
        // Drops the entries read before the failure, so a half-read file never offers part of its
        // patterns: if the third entry fails, the first two go as well.
        models_.clear();
    }
    // From here on the solid entry exists whatever the file held; storedModelNamed dereferences it
    // without a check.
    if (!models_.count(std::string(SolidPatternName))) {
        // An empty cause means that the file was read but lacks the solid pattern. It also means
        // that path has a value, so the message can dereference it. After a read failure the error
        // above has already been logged.
        if (cause.empty())
            MVLogError("The pattern file %s lacks \"%s\": a plain solid pattern stands in", path->c_str(),
                       std::string(SolidPatternName).c_str());
        models_.emplace(std::string(SolidPatternName), std::make_shared<QVPatternModelLight>());
    }
}

QVPatternModels& QVPatternModels::shared() {
    // A function-local static is built once, and threads that arrive during the first call wait
    // until the catalogue is complete.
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
    // A value that is not a string and a string that names no pattern are treated alike; the null
    // test must come first because the name is dereferenced next.
    if (!name || !entryForPatternName(*name)) {
        MVLogError("The pattern item %s names no pattern of the catalogue (%s); nothing changes", itemKeyPath.c_str(),
                   value.description().c_str());
        return std::nullopt;
    }
    return *name;
}

std::shared_ptr<const QVPatternModelLight> QVPatternModels::entryNamed(std::string_view patternName) const {
    // The map's std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    auto found = models_.find(patternName);
    return found == models_.end() ? nullptr : found->second;
}

std::shared_ptr<QVPatternModel> QVPatternModels::modelNamed(std::string_view patternName) const {
    auto entry = entryNamed(patternName);
    // The entry is dereferenced right after this check, so an unknown name has to end in the
    // assertion.
    if (!entry)
        MVRaiseParameterAssertion("patternModels.models[patternName]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  "No pattern named \"" + std::string(patternName) + "\"");
    return makeModel(patternName, *entry);
}

std::shared_ptr<QVPatternModel> QVPatternModels::storedModelNamed(std::string_view patternName) const {
    if (auto entry = entryNamed(patternName)) return makeModel(patternName, *entry);
    MVLogError("No pattern named \"%s\": the solid pattern is used instead", std::string(patternName).c_str());
    // The model is made under the solid pattern's name, so a later message about a missing image
    // names that pattern and not the unknown one.
    return makeModel(SolidPatternName, *entryNamed(SolidPatternName));
}

std::shared_ptr<QVPatternModel> QVPatternModels::makeModel(std::string_view patternName,
                                                           const QVPatternModelLight& entry) const {
    auto model = std::make_shared<QVPatternModel>(entry);
    // An entry without an image name gives a null texture silently; a name whose image cannot be
    // found also gives null, but imageNamed logs it.
    auto textureNamed = [&](const std::optional<std::string>& imageName) -> std::shared_ptr<MVTexture> {
        if (!imageName) return nullptr;
        auto image = imageNamed(patternName, *imageName);
        return image ? MVTexture::textureWithUIImage(image) : nullptr;
    };
    model->setBaseTexture(textureNamed(entry.baseTextureName()));
    model->setBaseMaskTexture(textureNamed(entry.baseMaskTextureName()));
    // Tests the textures and not the names, so an entry whose named images all failed to load also
    // gets the full mask. If one of the two exists, the other stays null.
    if (!model->baseTexture() && !model->baseMaskTexture())
        model->setBaseMaskTexture(MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255))));
    return model;
}

std::shared_ptr<pf::Image> QVPatternModels::imageNamed(std::string_view patternName,
                                                       const std::string& imageName) const {
    std::shared_ptr<pf::Image> image;
    {
        // The lock is held through the load, so two threads asking for the same new image load it
        // once and the second finds it cached.
        std::lock_guard lock(imagesMutex_);
        // The key is the image name alone, so patterns that name the same image share one decoded
        // copy; patternName serves only the log message.
        auto cached = images_.find(imageName);
        if (cached != images_.end()) {
            image = cached->second;
        } else {
            std::shared_ptr<MVImageLoader> loader;
            // An injected loader takes precedence; the shared one serves when there is no default
            // injector or it supplies none.
            if (auto injector = pf::Injector::defaultInjector()) loader = injector->get<MVImageLoader>();
            if (!loader) loader = MVImageLoader::sharedInstance();
            image = loader->imageNamed(imageName);
            // A null result is stored too, so a missing image is asked of the loader only once,
            // while the error below is logged on each lookup.
            images_.emplace(imageName, image);
        }
    }
    if (!image)
        MVLogError("Pattern \"%s\": no image named \"%s\"; the pattern is drawn without it",
                   std::string(patternName).c_str(), imageName.c_str());
    return image;
}
