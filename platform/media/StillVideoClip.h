#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/foundation/Result.h"

namespace pf {

class Image;

// Writes `image` as a still clip: an MPEG-4 file with one H.264 track of the image's size that
// holds the same picture at time 0 and again at the end (in the last 1/90000 s, since a picture
// starting at the track's end would be cut by its edit list), the last packet's duration set so
// that the file lasts exactly `durationNanoseconds`. Two pictures are encoded whatever the duration, with
// libx264's default settings; the image's alpha is dropped (colour over black).
//
// A file already at the path is removed first; when that fails the removal's error is returned
// (RemoveFailed) and nothing is written. A failure after that leaves no file at the path. Runs on
// the calling thread.
Status writeStillVideoClip(const std::filesystem::path& path, const Image& image, std::int64_t durationNanoseconds);

// Removes whatever file is at the path; nothing there is success.
Status removeMediaFileIfPresent(const std::filesystem::path& path);

}  // namespace pf
