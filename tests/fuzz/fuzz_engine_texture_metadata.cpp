// Texture metadata is stored beside archived textures and read back from disk: any stored
// dictionary must give metadata or an error, never an assertion or a crash, and metadata that was
// read must read back the same after it is written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "MVEngine/gpu/MVTextureMetadata.h"

namespace {

pf::Value valueFromJSON(const nlohmann::json& json) {
    switch (json.type()) {
        case nlohmann::json::value_t::object: {
            pf::Dictionary dictionary;
            for (auto it = json.begin(); it != json.end(); ++it) dictionary.set(it.key(), valueFromJSON(it.value()));
            return pf::Value(std::move(dictionary));
        }
        case nlohmann::json::value_t::array: {
            pf::Array array;
            for (const auto& element : json) array.push_back(valueFromJSON(element));
            return pf::Value(std::move(array));
        }
        case nlohmann::json::value_t::string:
            return pf::Value(json.get<std::string>());
        case nlohmann::json::value_t::boolean:
            return pf::Value(json.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return pf::Value(json.get<long long>());
        case nlohmann::json::value_t::number_unsigned:
            return pf::Value(json.get<unsigned long long>());
        case nlohmann::json::value_t::number_float:
            return pf::Value(json.get<double>());
        case nlohmann::json::value_t::null:
            return pf::Value::null();
        default:
            return pf::Value();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    auto metadata = MVTextureMetadata::metadataWithDictionary(valueFromJSON(json));
    if (!metadata) return 0;
    pf::Value written = (*metadata)->dictionaryValue();
    auto again = MVTextureMetadata::metadataWithDictionary(written);
    if (!again || (*again)->dictionaryValue() != written) std::abort();
    return 0;
}
