#include "app/foundation/models/QVMTLLoader.h"

#include "MVKit/MVAssert.h"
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
    MVParameterAssert(json.ok(), "Error while deserializing data: %s",
                      json.ok() ? "" : json.error().debugDescription().c_str());
    MVParameterAssert(json->isDictionary(), "Root object must be a dictionary");
    return modelFromDictionary(*json, modelClass);
}

std::shared_ptr<pf::Model> QVMTLLoader::modelFromPlistPath(const std::filesystem::path& path,
                                                           const pf::Class& modelClass) const {
    auto plist = pf::PropertyList::readFile(path);
    MVParameterAssert(plist.ok() && plist->isDictionary(), "Error while deserializing plist: %s",
                      path.string().c_str());
    return modelFromDictionary(*plist, modelClass);
}

std::shared_ptr<pf::Model> QVMTLLoader::modelFromDictionary(const pf::Value& dictionary,
                                                            const pf::Class& modelClass) const {
    MVParameterAssert(modelClass.isSubclassOf(pf::Model::staticClass()));
    auto injector = pf::Injector::defaultInjector();
    auto processor = injector ? injector->get<QVJSONProcessor>() : nullptr;
    if (!processor) processor = std::make_shared<QVJSONProcessor>();
    const pf::Value processed = processor->processJSONValue(dictionary);
    auto model = pf::JsonModelAdapter::modelFromJson(processed, modelClass);
    MVParameterAssert(model.ok(), "Error while constructing model: %s",
                      model.ok() ? "" : model.error().debugDescription().c_str());
    return std::move(model).value();
}
