/*
 * Writes a texture's pixels to a file as one packed block and copies them back, with the byte
 * length as the only check on the contents. Reading loads the whole file and compares its length
 * before mapping the texture, whereas the separate verification asks the file system for the
 * length alone. The static removal function also serves other archivers, which call it for their
 * own files.
 */
#include "MVEngine/storage/MVTextureUncompressedMatArchiver.h"

#include <unistd.h>

#include <filesystem>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/FileIO.h"

pf::Status MVTextureUncompressedMatArchiver::archiveTexture(const std::shared_ptr<MVTexture>& texture,
                                                            const std::string& path) {
    MVParameterAssert(texture);
    MVParameterAssert(!path.empty());
    pf::Status written;
    texture->mappedImageForReading([&](const cv::Mat& mapped, bool) {
        // Mapped rows may have padding between them, and the write below takes a single run of
        // bytes. clone() packs them: rows of 3 four-byte pixels spaced 16 bytes apart become 12
        // bytes each. Continuous pixels are written without that copy.
        const cv::Mat bytes = mapped.isContinuous() ? mapped : mapped.clone();
        written = pf::FileIO::writeAtomically(
            path, std::span<const std::uint8_t>(bytes.data, bytes.total() * bytes.elemSize()));
    });
    if (!written) return mv_errorWithCodeUnderlyingError(MVErrorCodeFileWriteFailed, written.error());
    return {};
}

pf::Status MVTextureUncompressedMatArchiver::unarchiveToTexture(const std::shared_ptr<MVTexture>& texture,
                                                                const std::string& path) {
    MVParameterAssert(texture);
    MVParameterAssert(!path.empty());
    auto data = pf::FileIO::read(path);
    if (!data) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileReadFailed, path, data.error());
    // Stored data may be damaged: a length that does not fit is an error, found before the
    // texture is mapped for writing.
    const std::size_t expected = static_cast<std::size_t>(texture->width()) *
                                 static_cast<std::size_t>(texture->height()) * texture->pixelFormat().bytesPerPixel();
    // The copy below reads exactly the expected number of bytes from the buffer, so a shorter file
    // would make it run past the end. A 100×50 texture of 4 bytes per pixel needs 20,000.
    if (data->size() != expected) {
        pf::Dictionary info{{pf::Value(MVFilePathErrorKey), pf::Value(path)},
                            {pf::Value(MVErrorDescriptionKey),
                             pf::Value(MVStringWithFormat("Archive of %zu bytes does not fit a texture of %zu bytes",
                                                          data->size(), expected))}};
        return mv_errorWithCode(MVErrorCodeFileReadFailed, pf::Value(std::move(info)));
    }
    texture->mappedImageForWriting([&](cv::Mat* mapped, bool) {
        // This Mat only wraps the loaded bytes, which stay alive in the local result until the
        // copy is done. copyTo() goes by the destination's own row step, so padded rows are filled
        // correctly.
        cv::Mat(texture->height(), texture->width(), texture->matType(), data->data()).copyTo(*mapped);
    });
    return {};
}

pf::Status MVTextureUncompressedMatArchiver::verifyArchiveInPath(const std::string& path, int width, int height,
                                                                 const MVGLPixelFormat& pixelFormat) const {
    // With an error code, file_size() reports a missing file through it instead of throwing.
    std::error_code ec;
    const auto length = std::filesystem::file_size(path, ec);
    if (ec) return mv_errorWithCodePath(MVErrorCodeFileReadFailed, path);
    // The factors are widened before multiplying: 40000×40000 at 4 bytes is 6,400,000,000, too
    // large for 32 bits.
    if (length !=
        static_cast<std::uintmax_t>(width) * static_cast<std::uintmax_t>(height) * pixelFormat.bytesPerPixel())
        return mv_errorWithCodeDescription(MVErrorCodeFileReadFailed, "Archive length does not fit its metadata");
    return {};
}

pf::Status MVTextureUncompressedMatArchiver::removeArchiveInPath(const std::string& path) {
    return removeFile(path);
}

pf::Status MVTextureUncompressedMatArchiver::removeFile(const std::string& path) {
    // A file that does not exist counts as a failure too.
    if (::unlink(path.c_str()) != 0)
        return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileRemovalFailed, path, mv_errorWithSystemError());
    return {};
}
