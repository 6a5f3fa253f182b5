/*
 * Runs libtiff on memory by handing it static callbacks, with the stream itself as their handle.
 * The callbacks share one position: reads copy from the caller's bytes, writes grow the output
 * buffer. Since libtiff keeps the handle, the stream must stay in place from opening until the
 * TIFF is closed, by finish or by the destructor.
 */
#include "platform/graphics/TIFFMemoryStream.h"

#include <tiffio.h>
#include <cstdarg>
#include <cstring>

#include <cstdio>

namespace pf {

TIFFMemoryStream::TIFFMemoryStream(const std::uint8_t* bytes, std::size_t size) : input_(bytes), inputSize_(size) {}

TIFFMemoryStream::TIFFMemoryStream() : writing_(true) {}

TIFFMemoryStream::~TIFFMemoryStream() {
    // Closing may still call write and message; the members they use are alive until this body
    // ends.
    if (tiff_) TIFFClose(tiff_);
}

TIFF* TIFFMemoryStream::open(const char* mode, std::size_t maxAllocation) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxAllocation));
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TIFFMemoryStream::message, this);
    TIFFOpenOptionsSetWarningHandlerExtR(
        options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    // Bytes being read are handed to libtiff as a read-only mapping, as it maps files: some
    // layouts (small uncompressed tiles among them) are read only through a mapping. A growing
    // output buffer cannot be mapped ("m").
    const std::string fullMode = std::string(mode) + (writing_ ? "m" : "");
    tiff_ = TIFFClientOpenExt(
        "memory", fullMode.c_str(), this,
        [](thandle_t s, void* b, tmsize_t n) -> tmsize_t { return read(s, b, static_cast<long>(n)); },
        [](thandle_t s, void* b, tmsize_t n) -> tmsize_t { return write(s, b, static_cast<long>(n)); },
        [](thandle_t s, toff_t o, int w) -> toff_t { return seek(s, o, w); }, [](thandle_t s) { return close(s); },
        [](thandle_t s) -> toff_t { return size(s); },
        [](thandle_t s, void** base, toff_t* length) -> int {
            auto* self = static_cast<TIFFMemoryStream*>(s);
            // Returning 0 says there is no mapping, and libtiff then goes through the read and
            // seek callbacks.
            if (self->writing_ || !self->input_) return 0;
            *base = const_cast<std::uint8_t*>(self->input_);
            *length = self->inputSize_;
            return 1;
        },
        [](thandle_t, void*, toff_t) {}, options);
    // libtiff has copied what it needs from the options, so they can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    // A reason reported by libtiff takes precedence over this general one.
    if (!tiff_ && lastError_.empty()) lastError_ = "Not a TIFF file";
    return tiff_;
}

pf::Data TIFFMemoryStream::finish() {
    // The close comes before the move because it writes pending data into the output; clearing the
    // pointer keeps the destructor from closing again.
    if (tiff_) {
        TIFFClose(tiff_);
        tiff_ = nullptr;
    }
    return std::move(output_);
}

long TIFFMemoryStream::read(void* stream, void* buffer, long size) {
    auto* self = static_cast<TIFFMemoryStream*>(stream);
    const std::uint64_t total = self->writing_ ? self->output_.size() : self->inputSize_;
    // Stopping at or past the end also keeps the subtraction below from wrapping. With 100 bytes
    // and position 90, a read of 20 copies 10, and the next returns 0.
    if (size < 0 || self->position_ >= total) return 0;
    const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), total - self->position_);
    const std::uint8_t* from = self->writing_ ? self->output_.data() : self->input_;
    std::memcpy(buffer, from + self->position_, count);
    self->position_ += count;
    return static_cast<long>(count);
}

long TIFFMemoryStream::write(void* stream, void* buffer, long size) {
    auto* self = static_cast<TIFFMemoryStream*>(stream);
    if (!self->writing_ || size < 0) return -1;
    const std::uint64_t end = self->position_ + static_cast<std::uint64_t>(size);
    // Grows only past the end: with 20 bytes written, 4 bytes at position 8 overwrite 8 to 11 and
    // the size stays 20.
    if (end > self->output_.size()) self->output_.resize(end);
    std::memcpy(self->output_.data() + self->position_, buffer, static_cast<std::size_t>(size));
    self->position_ = end;
    return size;
}

std::uint64_t TIFFMemoryStream::seek(void* stream, std::uint64_t offset, int whence) {
    auto* self = static_cast<TIFFMemoryStream*>(stream);
    const std::uint64_t total = self->writing_ ? self->output_.size() : self->inputSize_;
    std::uint64_t base = whence == SEEK_CUR ? self->position_ : whence == SEEK_END ? total : 0;
    // From position 100, an offset of -20 arrives as 2^64 - 20 and the sum wraps to 80. The result
    // isn't held to the size: a read there returns 0, a write extends the buffer.
    self->position_ = base + offset;  // offsets are two's complement for backward seeks
    return self->position_;
}

int TIFFMemoryStream::close(void*) {
    // Nothing is released here, as finish still has to take the output after the close.
    return 0;
}

std::uint64_t TIFFMemoryStream::size(void* stream) {
    auto* self = static_cast<TIFFMemoryStream*>(stream);
    return self->writing_ ? self->output_.size() : self->inputSize_;
}

int TIFFMemoryStream::message(TIFF*, void* stream, const char* module, const char* format, va_list arguments) {
    auto* self = static_cast<TIFFMemoryStream*>(stream);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    // Each message replaces the one before, cut to 1023 characters by the buffer, so the latest is
    // what lastError gives.
    self->lastError_ = (module ? std::string(module) + ": " : std::string()) + text;
    // Nonzero marks the message as handled, which keeps libtiff from passing it on to its global
    // handler.
    return 1;
}

}  // namespace pf
