/*
 * Rewrites a JSON tree from the top down: modules transform a value first, then its members or
 * elements go through the same steps. The first error abandons the whole tree.
 */
#include "app/foundation/models/QVJSONProcessor.h"

pf::Result<pf::Value> QVJSONProcessor::processJSONValue(const pf::Value& value) const {
    pf::Value current = value;
    // Order matters, since each module sees what the one before it produced.
    for (const auto& module : modules_) {
        if (!module->shouldProcessValue(current)) continue;
        auto processed = module->processValue(current);
        if (!processed) return processed.error();
        current = std::move(processed).value();
    }
    if (const pf::Dictionary* object = current.asDictionary()) return processJSONObject(*object);
    if (const pf::Array* array = current.asArray()) return processJSONArray(*array);
    return current;
}

pf::Result<pf::Value> QVJSONProcessor::processJSONObject(const pf::Dictionary& object) const {
    pf::Dictionary out;
    for (const auto& [key, entry] : object) {
        auto processed = processJSONValue(entry);
        if (!processed) return processed.error();
        // An entry that resolves to nil loses its key as well.
        if (!processed->isNil()) out.set(key, std::move(processed).value());
    }
    return pf::Value(std::move(out));
}

pf::Result<pf::Value> QVJSONProcessor::processJSONArray(const pf::Array& array) const {
    pf::Array out;
    out.reserve(array.size());
    for (const auto& element : array) {
        auto processed = processJSONValue(element);
        if (!processed) return processed.error();
        // Dropping nil shifts later elements: three elements whose second resolves to nil leave
        // two.
        if (!processed->isNil()) out.push_back(std::move(processed).value());
    }
    return pf::Value(std::move(out));
}
