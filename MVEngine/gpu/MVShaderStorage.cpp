/*
 * Turns stored shader bytes back into GLSL text with a repeating-key XOR, and splices a library's
 * text into a shader at the position MVMaskableProgramFactory reports.
 */
#include "MVEngine/gpu/MVShaderStorage.h"

#include "MVEngine/gpu/MVMaskableProgramFactory.h"

// Written by the build beside the buffers.
extern const char kMVShaderStorageKey[];

std::string MVShaderStorage::key() {
    return kMVShaderStorageKey;
}

std::vector<std::uint8_t> MVShaderStorage::unpackData(const unsigned char* data, std::size_t length,
                                                      const std::string& key) {
    std::vector<std::uint8_t> bytes(data, data + length);
    // Also keeps the modulo below from dividing by zero.
    if (key.empty()) return bytes;
    for (std::size_t i = 0; i < length; ++i) bytes[i] ^= static_cast<std::uint8_t>(key[i % key.size()]);
    return bytes;
}

std::string MVShaderStorage::shaderWithBuffer(const unsigned char* buffer, std::size_t length) {
    std::vector<std::uint8_t> bytes = unpackData(buffer, length, key());
    return std::string(bytes.begin(), bytes.end());
}

std::string MVShaderStorage::sourceWithLibrary(const std::string& source, const std::string& library) {
    std::string combined = source;
    std::size_t location = MVMaskableProgramFactory::uniformInsertLocationForFragmentSource(combined);
    // A source made only of directives may lack a final newline; "#version 300 es" moves the
    // insertion from 15 to 16, so the library cannot run into the directive.
    if (location == combined.size() && location > 0 && combined.back() != '\n') {
        combined += '\n';
        ++location;
    }
    std::string inserted = library;
    if (!inserted.empty() && inserted.back() != '\n') inserted += '\n';
    combined.insert(location, inserted);
    return combined;
}
