/*
 * Holds an option dictionary and a type identifier, and at compression time merges the options
 * over the caller's metadata and hands both to the encoder.
 */
#include "MVEngine/storage/MVImageIOCompressor.h"

#include "MVEngine/storage/MVImageDestination.h"
#include "MVKit/MVAssert.h"

MVImageIOCompressor::MVImageIOCompressor(pf::Value options, std::string UTI) : options_(std::move(options)) {
    // Goes through the setter so that the assertion on an empty identifier covers construction
    // too.
    setUTI(std::move(UTI));
}

void MVImageIOCompressor::setUTI(std::string UTI) {
    MVParameterAssert(!UTI.empty());
    UTI_ = std::move(UTI);
}

pf::Result<pf::Data> MVImageIOCompressor::compressImage(const std::shared_ptr<pf::Image>& image,
                                                        const pf::Value& metadata) const {
    MVParameterAssert(image);
    return MVImageDestination::encode(*image, UTI_, optionsByMerging(metadata, options_));
}

pf::Value MVImageIOCompressor::optionsByMerging(const pf::Value& source, const pf::Value& target) {
    // Works on a copy, so neither argument changes. Source {A: 1, D: {x: 1, y: 2}} with target {D:
    // {y: 3}} gives {A: 1, D: {x: 1, y: 3}}.
    pf::Dictionary result = source.isDictionary() ? source.dictionary() : pf::Dictionary();
    if (!target.isDictionary()) return pf::Value(std::move(result));
    for (const auto& [key, value] : target.dictionary()) {
        const pf::Value* existing = result.find(key);
        // A plain value where the option holds a dictionary is metadata that contradicts the
        // option: the option wins, as it does for plain values.
        if (existing && value.isDictionary() && existing->isDictionary())
            result.set(key, optionsByMerging(*existing, value));
        else
            result.set(key, value);
    }
    return pf::Value(std::move(result));
}
