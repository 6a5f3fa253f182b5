#include "app/foundation/models/QVJSONProcessor.h"

pf::Value QVJSONProcessor::processJSONValue(const pf::Value& value) const {
    pf::Value current = value;
    for (const auto& module : modules_)
        if (module->shouldProcessValue(current)) current = module->processValue(current);
    if (const pf::Dictionary* object = current.asDictionary()) return processJSONObject(*object);
    if (const pf::Array* array = current.asArray()) return processJSONArray(*array);
    return current;
}

pf::Value QVJSONProcessor::processJSONObject(const pf::Dictionary& object) const {
    pf::Dictionary out;
    for (const auto& [key, entry] : object) {
        pf::Value processed = processJSONValue(entry);
        if (!processed.isNil()) out.set(key, std::move(processed));
    }
    return pf::Value(std::move(out));
}

pf::Value QVJSONProcessor::processJSONArray(const pf::Array& array) const {
    pf::Array out;
    out.reserve(array.size());
    for (const auto& element : array) {
        pf::Value processed = processJSONValue(element);
        if (!processed.isNil()) out.push_back(std::move(processed));
    }
    return pf::Value(std::move(out));
}
