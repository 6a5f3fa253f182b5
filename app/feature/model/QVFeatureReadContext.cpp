/*
 * Tracks the place in a feature model file on two stacks, path segments and item keys, and copies
 * file entries into a model's fields. The scope objects push on construction and pop on
 * destruction, so both stacks follow the nesting of the reading code, early returns included. An
 * error reads the stacks when it is made, so it has to be built while the scopes of its place are
 * still open.
 */
#include "app/feature/model/QVFeatureReadContext.h"

#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/Model.h"

std::string QVFeatureReadContext::entryPath() const {
    std::string path;
    for (const auto& segment : entry_) {
        // An index joins the segment before it without a dot: "categories", "[1]", "items" gives
        // "categories[1].items".
        if (!path.empty() && segment.front() != '[') path += '.';
        path += segment;
    }
    return path;
}

std::string QVFeatureReadContext::itemKeyPath() const {
    std::string path;
    for (const auto& key : keys_) {
        if (key.empty()) continue;
        if (!path.empty()) path += '.';
        path += key;
    }
    return path;
}

pf::Error QVFeatureReadContext::error(long code, const std::string& message) const {
    std::string place = source_;
    const std::string entry = entryPath();
    if (!entry.empty()) place += (place.empty() ? "" : ", ") + std::string("at ") + entry;
    const std::string keyPath = itemKeyPath();
    if (!keyPath.empty()) place += " (key path " + keyPath + ")";
    // With no source and both stacks empty, the message goes out without a prefix.
    return pf::Error(QVErrorDomain, code, place.empty() ? message : place + ": " + message);
}

QVFeatureReadContext::Scope::Scope(QVFeatureReadContext& context, std::string segment) : context_(context) {
    context_.entry_.push_back(std::move(segment));
}
QVFeatureReadContext::Scope::~Scope() {
    // Drops whichever segment is last, so scopes must end in the reverse order of their creation.
    context_.entry_.pop_back();
}

QVFeatureReadContext::ItemScope::ItemScope(QVFeatureReadContext& context, std::string key) : context_(context) {
    context_.keys_.push_back(std::move(key));
}
QVFeatureReadContext::ItemScope::~ItemScope() {
    context_.keys_.pop_back();
}

pf::Status QVFeatureReadContext::readFields(pf::Model& model, const pf::Dictionary& entries,
                                            const SpecialReader& special) {
    for (const pf::Property* field : model.objectClass().fields()) {
        const pf::Value* given = entries.find(pf::Value(field->name));
        if (!given) continue;
        Scope scope(*this, field->name);
        auto handled = special(field->name, *given);
        // Passed on unchanged: the special reader has to put the place into its own errors.
        if (!handled) return handled.error();
        if (*handled) continue;
        pf::Value value = *given;
        if (auto transformer = MVTransformers::transformerForTypeEncoding(field->type.encoding)) {
            auto transformed = transformer->transformedValue(value);
            if (!transformed) return error(QVErrorCodeInvalidData, transformed.error().localizedDescription());
            if (transformed->isNil())
                return error(QVErrorCodeInvalidData, "Not a value of this kind: " + value.description());
            value = std::move(transformed).value();
        }
        // The first failure ends the reading, and fields loaded before it keep their new values.
        if (auto status = model.loadValue(*field, value); !status)
            return error(QVErrorCodeInvalidData, status.error().localizedDescription());
    }
    return {};
}
