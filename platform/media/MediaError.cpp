/*
 * Builds errors in the pf.media domain, with FFmpeg's own wording for its return codes, and lowers
 * FFmpeg's log level once per process.
 */
#include "platform/media/MediaError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace pf {

void quietMediaLibraries() {
    // Later calls do nothing, so a log level set elsewhere afterwards is not overwritten.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

Error mediaError(MediaErrorCode code, std::string description) {
    return Error(MediaErrorDomain, static_cast<long>(code), std::move(description));
}

Error mediaErrorFromAV(MediaErrorCode code, const std::string& what, int averror) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return mediaError(code, what + ": " + text);
}

}  // namespace pf
