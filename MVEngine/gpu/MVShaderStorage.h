#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The shader sources are built into the engine scrambled; this turns one stored buffer back into
// its GLSL text.
class MVShaderStorage {
public:
    static std::string shaderWithBuffer(const unsigned char* buffer, std::size_t length);
    // The keyed unscrambling of stored bytes; the result has the input's length.
    static std::vector<std::uint8_t> unpackData(const unsigned char* data, std::size_t length, const std::string& key);
    static std::string key();
    // The source with the library's text inserted after its leading directive lines (where blank
    // and comment lines may stand between them), on lines of its own.
    static std::string sourceWithLibrary(const std::string& source, const std::string& library);
};
