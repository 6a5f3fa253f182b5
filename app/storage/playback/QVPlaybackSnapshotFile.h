#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "platform/foundation/Result.h"

// The file of one texture of a stored playback snapshot: the pixels exactly as the texture holds
// them (colour textures: premultiplied), for scratch copies that must come back bit for bit and
// fast (no compression, no colour conversion). A 4096-byte header block (a 64-byte header, then
// zeros), then the rows packed top to bottom in native byte order. The header names the pixel
// format, the size and whether the alpha channel is in use, and carries checksums of itself and of
// the pixels, so that a damaged, truncated or foreign file is an error when read, never pixels of
// the wrong kind.
//
// Pixels in a `Buffer` (block-aligned memory) go to and come from the disk directly, past the
// system's file cache, where the file system allows it: the files are large, written once and read
// at most once, and filling the cache with them costs more than the transfer. Writing goes through
// "<path>.partial", renamed when complete, and is not flushed: the files are scratch copies that
// no later run reads.
class QVPlaybackSnapshotFile {
public:
    static constexpr std::size_t headerBlockBytes = 4096;

    // Memory for the pixels of one file, aligned and sized in whole blocks; `pixels` views it.
    struct Buffer {
        std::shared_ptr<std::uint8_t> memory;
        std::size_t capacity = 0;
        cv::Mat pixels;
        static Buffer withSize(cv::Size size, int type);
        bool fits(cv::Size size, int type) const { return memory && pixels.size() == size && pixels.type() == type; }
    };

    struct Contents {
        cv::Mat pixels;
        MVGLPixelFormat pixelFormat;
        bool usingAlphaChannel = false;
        // The memory of the pixels, for the next read.
        Buffer buffer;
    };

    // `pixels` must have the format's matrix type (parameter assertion); any matrix will do, pixels
    // of a `Buffer` go to the disk directly. MVErrorCodeFileWriteFailed with the path when the file
    // cannot be written; nothing is left under the path then.
    static pf::Status writeToPath(const std::string& path, const cv::Mat& pixels, MVGLPixelFormat pixelFormat,
                                  bool usingAlphaChannel, const Buffer* buffer = nullptr);
    // The stored pixels, in `reuse` when that has their size and type (the contents then share its
    // memory). A missing, damaged, truncated or foreign file is MVErrorCodeFileReadFailed with the
    // path and what is wrong.
    static pf::Result<Contents> readFromPath(const std::string& path, const Buffer* reuse = nullptr);
    // The bytes of the file for pixels of the size and format.
    static std::uint64_t fileBytes(cv::Size size, MVGLPixelFormat pixelFormat);
    // The checksum of the header and of the pixels.
    static std::uint64_t checksum(const std::uint8_t* bytes, std::size_t count);
};
