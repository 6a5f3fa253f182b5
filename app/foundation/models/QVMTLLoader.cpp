#include "app/foundation/models/QVMTLLoader.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVJSONProcessor.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {
pf::Bundle checkedBundle(std::optional<pf::Bundle> bundle) {
    MVParameterAssert(bundle.has_value());
    return *bundle;
}
}  // namespace

QVMTLLoader::QVMTLLoader() : bundle_(pf::Bundle::main()) {}

QVMTLLoader::QVMTLLoader(std::optional<pf::Bundle> bundle) : bundle_(checkedBundle(std::move(bundle))) {}

std::shared_ptr<pf::Model> QVMTLLoader::modelNamed(std::string_view name, const pf::Class& modelClass) const {
    if (auto json = bundle_.pathForResource(name, "json")) return modelFromJSONPath(*json, modelClass);
    if (auto plist = bundle_.pathForResource(name, "plist")) return modelFromPlistPath(*plist, modelClass);
    MVParameterAssert(false, "model cannot be found: %s", std::string(name).c_str());
    return nullptr;
}

std::shared_ptr<pf::Model> QVMTLLoader::modelFromJSONPath(const std::filesystem::path& path,
                                                          const pf::Class& modelClass) const {
    auto json = pf::Json::readFile(path);
    MVParameterAssert(json.ok(), "Error while deserializing %s: %s", path.string().c_str(),
                      json.ok() ? "" : qv_errorCauseDescription(json.error()).c_str());
    MVParameterAssert(json->isDictionary(), "Root object of %s must be a dictionary", path.string().c_str());
    auto model = modelResultFromDictionary(*json, modelClass);
    MVParameterAssert(model.ok(), "Error while constructing %s from %s: %s", modelClass.name().c_str(),
                      path.string().c_str(), model.ok() ? "" : qv_errorCauseDescription(model.error()).c_str());
    return std::move(model).value();
}

std::shared_ptr<pf::Model> QVMTLLoader::modelFromPlistPath(const std::filesystem::path& path,
                                                           const pf::Class& modelClass) const {
    auto plist = pf::PropertyList::readFile(path);
    MVParameterAssert(plist.ok() && plist->isDictionary(), "Error while deserializing plist %s: %s",
                      path.string().c_str(),
                      plist.ok() ? "the root object is no dictionary" : qv_errorCauseDescription(plist.error()).c_str());
    auto model = modelResultFromDictionary(*plist, modelClass);
    MVParameterAssert(model.ok(), "Error while constructing %s from %s: %s", modelClass.name().c_str(),
                      path.string().c_str(), model.ok() ? "" : qv_errorCauseDescription(model.error()).c_str());
    return std::move(model).value();
}

pf::Result<std::shared_ptr<pf::Model>> QVMTLLoader::modelResultFromDictionary(const pf::Value& dictionary,
                                                                              const pf::Class& modelClass) const {
    MVParameterAssert(modelClass.isSubclassOf(pf::Model::staticClass()));
    auto injector = pf::Injector::defaultInjector();
    auto processor = injector ? injector->get<QVJSONProcessor>() : nullptr;
    if (!processor) processor = std::make_shared<QVJSONProcessor>();
    const pf::Value processed = processor->processJSONValue(dictionary);
    return pf::JsonModelAdapter::modelFromJson(processed, modelClass);
}

std::shared_ptr<pf::Model> QVMTLLoader::modelFromDictionary(const pf::Value& dictionary,
                                                            const pf::Class& modelClass) const {
    auto model = modelResultFromDictionary(dictionary, modelClass);
    MVParameterAssert(model.ok(), "Error while constructing %s: %s", modelClass.name().c_str(),
                      model.ok() ? "" : qv_errorCauseDescription(model.error()).c_str());
    return std::move(model).value();
}
