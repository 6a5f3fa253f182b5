#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace pf {

// Errors of the media writers and readers over FFmpeg.
inline constexpr const char* MediaErrorDomain = "pf.media";

enum class MediaErrorCode : long {
    // The caller stopped the work.
    Cancelled = 1,
    // Pictures, sizes, durations or segments that the operation cannot take.
    InvalidInput = 2,
    // A file could not be opened or read as video, or holds no usable video stream.
    ReadFailed = 3,
    // The encoder or the container failed while writing.
    WriteFailed = 4,
    // A needed codec is not part of this FFmpeg build.
    CodecUnavailable = 5,
    // A file already at the output path could not be removed.
    RemoveFailed = 6,
    // A stream beyond the player's size or length limits.
    TooLarge = 7,
};

// FFmpeg reports only errors on stderr from then on (its encoder statistics are noise here).
void quietMediaLibraries();

Error mediaError(MediaErrorCode code, std::string description);
// FFmpeg's text for an averror code, after `what`.
Error mediaErrorFromAV(MediaErrorCode code, const std::string& what, int averror);

}  // namespace pf
