/*
 * Derives the names of a feature's property list, help document and screen class from its
 * enumeration field name, with no table to maintain. The other methods build on shortName and give
 * an empty answer when it has none.
 */
#include "app/feature/model/QVFeatureType.h"

#include "MVKit/MVLogger.h"
#include "platform/runtime/ClassRegistry.h"

namespace {
constexpr std::string_view QVFeatureTypePrefix = "QVFeatureType";
}

std::optional<std::string> QVFeatureType::shortName() const {
    auto fieldName = name();
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix; QVFeatureTypeTiltShift passes and loses its first 13 characters.
    if (!fieldName || fieldName->rfind(QVFeatureTypePrefix, 0) != 0) return std::nullopt;
    return fieldName->substr(QVFeatureTypePrefix.size());
}

std::optional<std::string> QVFeatureType::modelPlistName() const {
    auto shortened = shortName();
    if (!shortened) return std::nullopt;
    return "QV" + *shortened + "FeatureModel";
}

std::optional<std::string> QVFeatureType::helpDocumentName() const {
    auto shortened = shortName();
    if (!shortened) return std::nullopt;
    return "Help" + *shortened;
}

const pf::Class* QVFeatureType::featureViewControllerClass() const {
    auto shortened = shortName();
    if (!shortened) {
        MVLogError("No feature view controller found for type %s: the value names no feature", description().c_str());
        return nullptr;
    }
    const std::string className = "QV" + *shortened + "ViewController";
    // Looked up by name at run time, so a renamed controller class still compiles and ends in the
    // null answer below.
    const pf::Class* cls = pf::ClassRegistry::find(className);
    if (!cls) {
        MVLogError("No feature view controller found for type %s", description().c_str());
        return nullptr;
    }
    return cls;
}
