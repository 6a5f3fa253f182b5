#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

typedef struct tiff TIFF;

namespace pf {

// libtiff over bytes in memory: reading from a caller's buffer, or writing into a growing one.
// libtiff's messages are collected on the stream instead of going to standard error, so that a
// failure can be reported with its reason.
class TIFFMemoryStream {
public:
    // Reading: the bytes must outlive the stream.
    TIFFMemoryStream(const std::uint8_t* bytes, std::size_t size);
    // Writing.
    TIFFMemoryStream();
    ~TIFFMemoryStream();
    TIFFMemoryStream(const TIFFMemoryStream&) = delete;
    TIFFMemoryStream& operator=(const TIFFMemoryStream&) = delete;

    // Opens the bytes for reading ("r") or the buffer for writing ("w"); null on failure (see
    // lastError). Single allocations larger than `maxAllocation` bytes are refused.
    TIFF* open(const char* mode, std::size_t maxAllocation);
    // Closes the TIFF (writing out what is pending) and hands over the written bytes.
    pf::Data finish();

    const std::string& lastError() const { return lastError_; }

private:
    static long read(void* stream, void* buffer, long size);
    static long write(void* stream, void* buffer, long size);
    static std::uint64_t seek(void* stream, std::uint64_t offset, int whence);
    static int close(void* stream);
    static std::uint64_t size(void* stream);
    static int message(TIFF*, void* stream, const char* module, const char* format, va_list arguments);

    const std::uint8_t* input_ = nullptr;
    std::size_t inputSize_ = 0;
    pf::Data output_;
    std::uint64_t position_ = 0;
    bool writing_ = false;
    TIFF* tiff_ = nullptr;
    std::string lastError_;
};

}  // namespace pf
