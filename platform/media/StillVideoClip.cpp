/*
 * Writes one image as an H.264 clip. The path is cleared first, then the image is brought to RGBA
 * and given to an H264FileWriter, which encodes the same frame once or twice depending on the
 * duration. Until finish succeeds, returning early destroys the writer, and that removes the
 * partial file.
 */
#include "platform/media/StillVideoClip.h"

#include <system_error>

#include <opencv2/imgproc.hpp>

#include "platform/graphics/Image.h"
#include "platform/media/H264FileWriter.h"
#include "platform/media/MediaError.h"

namespace pf {

Status removeMediaFileIfPresent(const std::filesystem::path& path) {
    std::error_code ec;
    // Looks at a link itself, not at its target, so a link to a folder is removed like a file.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return {};
    if (status.type() == std::filesystem::file_type::directory)
        return mediaError(MediaErrorCode::RemoveFailed, "'" + path.string() + "' is a folder");
    if (!std::filesystem::remove(path, ec) && ec)
        return mediaError(MediaErrorCode::RemoveFailed, "could not remove '" + path.string() + "': " + ec.message());
    return {};
}

Status writeStillVideoClip(const std::filesystem::path& path, const Image& image, std::int64_t durationNanoseconds) {
    if (durationNanoseconds <= 0) return mediaError(MediaErrorCode::InvalidInput, "a clip needs a positive duration");
    if (auto removed = removeMediaFileIfPresent(path); !removed) return removed;
    cv::Mat rgba = image.mat();
    if (image.format() == BitmapFormat::Gray8) cv::cvtColor(image.mat(), rgba, cv::COLOR_GRAY2RGBA);
    H264FileWriter::Options options;
    options.width = rgba.cols;
    options.height = rgba.rows;
    auto writer = H264FileWriter::open(path, options);
    if (!writer) return writer.error();
    if (auto status = (*writer)->fillFrameFromRGBA(rgba); !status) return status;
    // The container shows a picture only inside the track's length, so the closing picture takes
    // the clip's last tick of the codec clock instead of starting where the clip ends.
    const std::int64_t tick = (1000000000 + options.timeBaseDenominator - 1) / options.timeBaseDenominator;
    // At 90000 ticks a second, tick is 1e9 / 90000 rounded up, 11112 ns. One second becomes a
    // picture at 0 for 999988888 ns and another at 999988888 for 11112 ns. Up to 22224 ns a single
    // picture covers the whole clip.
    if (durationNanoseconds <= 2 * tick) {
        if (auto status = (*writer)->writeFrame(0, durationNanoseconds); !status) return status;
    } else {
        if (auto status = (*writer)->writeFrame(0, durationNanoseconds - tick); !status) return status;
        if (auto status = (*writer)->writeFrame(durationNanoseconds - tick, tick); !status) return status;
    }
    return (*writer)->finish();
}

}  // namespace pf
