/*
 * Turns a JSON or property list resource, or a dictionary already in memory, into a model object.
 * The file paths differ only in the parser: both require a dictionary at the root and then share
 * modelResultFromDictionary, which processes the values before mapping them onto the class. Errors
 * travel up as results, gaining the file's path on the way, and the forms returning a bare pointer
 * log them at the end. A dictionary given directly has no file to blame, so its failure is
 * asserted instead.
 */
#include "app/foundation/models/QVMTLLoader.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVJSONProcessor.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {
// The assertion has to come before the dereference, because reading an empty optional is
// undefined.
pf::Bundle checkedBundle(std::optional<pf::Bundle> bundle) {
    MVParameterAssert(bundle.has_value());
    return *bundle;
}
}  // namespace

QVMTLLoader::QVMTLLoader() : bundle_(pf::Bundle::main()) {}

QVMTLLoader::QVMTLLoader(std::optional<pf::Bundle> bundle) : bundle_(checkedBundle(std::move(bundle))) {}

namespace {
// Puts the path and the cause into one description under the invalid-data code. The inner error
// itself is not kept, only its words.
pf::Error unreadableFile(const std::filesystem::path& path, const std::string& cause) {
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                     pf::Value(pf::Dictionary{{pf::Value(pf::Error::DescriptionKey),
                                               pf::Value("The file " + path.string() + " cannot be read: " + cause)}}));
}
}  // namespace

// The first resource found decides: when the JSON file exists but cannot be read, its error is
// returned and the property list is not tried as a substitute.
pf::Result<std::shared_ptr<pf::Model>> QVMTLLoader::loadModelNamed(std::string_view name,
                                                                   const pf::Class& modelClass) const {
    if (auto json = bundle_.pathForResource(name, "json")) return loadModelFromJSONPath(*json, modelClass);
    if (auto plist = bundle_.pathForResource(name, "plist")) return loadModelFromPlistPath(*plist, modelClass);
    // Refused as every shipped file is: the JSON form named, the property list as the other that
    // would serve.
    const pf::Error missing = mv_missingResourceError(std::string(name) + ".json", {std::string(name) + ".plist"});
    // The description is carried over into this error domain with the not-found code, which lets a
    // caller tell an absent file from an unreadable one.
    return pf::Error(
        QVErrorDomain, QVErrorCodeNotFound,
        pf::Value(pf::Dictionary{{pf::Value(pf::Error::DescriptionKey), pf::Value(missing.localizedDescription())}}));
}

pf::Result<std::shared_ptr<pf::Model>> QVMTLLoader::loadModelFromJSONPath(const std::filesystem::path& path,
                                                                          const pf::Class& modelClass) const {
    auto json = pf::Json::readFile(path);
    if (!json.ok()) return unreadableFile(path, qv_errorCauseDescription(json.error()));
    // Tested before processing, because the processor would accept an array or a plain value at
    // the root too.
    if (!json->isDictionary()) return unreadableFile(path, "its root is not a dictionary");
    auto model = modelResultFromDictionary(*json, modelClass);
    // The shared step below knows nothing of files, so the path is added here to whatever the
    // processor or the mapping reported.
    if (!model.ok()) return unreadableFile(path, qv_errorCauseDescription(model.error()));
    return model;
}

pf::Result<std::shared_ptr<pf::Model>> QVMTLLoader::loadModelFromPlistPath(const std::filesystem::path& path,
                                                                           const pf::Class& modelClass) const {
    auto plist = pf::PropertyList::readFile(path);
    if (!plist.ok()) return unreadableFile(path, qv_errorCauseDescription(plist.error()));
    if (!plist->isDictionary()) return unreadableFile(path, "its root is not a dictionary");
    auto model = modelResultFromDictionary(*plist, modelClass);
    if (!model.ok()) return unreadableFile(path, qv_errorCauseDescription(model.error()));
    return model;
}

namespace {
// The single place where the pointer-returning file forms give up the error: it is logged here,
// and the caller sees only a null pointer.
std::shared_ptr<pf::Model> orLogged(pf::Result<std::shared_ptr<pf::Model>> model) {
    if (model.ok()) return std::move(model).value();
    MVLogError("%s; what needs it is left out", qv_errorCauseDescription(model.error()).c_str());
    return nullptr;
}
}  // namespace

std::shared_ptr<pf::Model> QVMTLLoader::modelNamed(std::string_view name, const pf::Class& modelClass) const {
    return orLogged(loadModelNamed(name, modelClass));
}

std::shared_ptr<pf::Model> QVMTLLoader::modelFromJSONPath(const std::filesystem::path& path,
                                                          const pf::Class& modelClass) const {
    return orLogged(loadModelFromJSONPath(path, modelClass));
}

std::shared_ptr<pf::Model> QVMTLLoader::modelFromPlistPath(const std::filesystem::path& path,
                                                           const pf::Class& modelClass) const {
    return orLogged(loadModelFromPlistPath(path, modelClass));
}

pf::Result<std::shared_ptr<pf::Model>> QVMTLLoader::modelResultFromDictionary(const pf::Value& dictionary,
                                                                              const pf::Class& modelClass) const {
    MVParameterAssert(modelClass.isSubclassOf(pf::Model::staticClass()));
    auto injector = pf::Injector::defaultInjector();
    // With no injector, or none that supplies a processor, an empty one is used. It has no
    // modules, so it replaces nothing, but it still leaves out null entries and elements.
    auto processor = injector ? injector->get<QVJSONProcessor>() : nullptr;
    if (!processor) processor = std::make_shared<QVJSONProcessor>();
    // A value the processor cannot resolve (a muxed value without its selector) makes the file
    // one that cannot be read like any other.
    auto processed = processor->processJSONValue(dictionary);
    if (!processed) return processed.error();
    return pf::JsonModelAdapter::modelFromJson(*processed, modelClass);
}

// Unlike the named and path forms, this one does not log a failure and return null. The dictionary
// comes from the caller, and one that cannot be mapped is treated as a programming error.
std::shared_ptr<pf::Model> QVMTLLoader::modelFromDictionary(const pf::Value& dictionary,
                                                            const pf::Class& modelClass) const {
    auto model = modelResultFromDictionary(dictionary, modelClass);
    // error() is asked only when the result holds one, hence the conditional inside the message
    // arguments.
    MVParameterAssert(model.ok(), "Error while constructing %s: %s", modelClass.name().c_str(),
                      model.ok() ? "" : qv_errorCauseDescription(model.error()).c_str());
    return std::move(model).value();
}
