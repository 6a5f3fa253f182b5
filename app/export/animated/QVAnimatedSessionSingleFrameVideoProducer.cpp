/*
 * Encodes the texture kept by the constructor into a still video file, in one synchronous pass
 * that resolves the path, converts the duration, writes the clip and maps a failure to an app
 * error.
 */
#include "app/export/animated/QVAnimatedSessionSingleFrameVideoProducer.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/media/MediaError.h"
#include "platform/media/StillVideoClip.h"

QVAnimatedSessionSingleFrameVideoProducer::QVAnimatedSessionSingleFrameVideoProducer(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture && texture->pixelFormat() == MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    input_ = std::move(texture);
}

void QVAnimatedSessionSingleFrameVideoProducer::produceVideoAssetInPath(const std::shared_ptr<QVFilePath>& path,
                                                                        double duration, Completion completion) {
    MVParameterAssert(duration > 0);
    MVParameterAssert(path);
    const auto filePath = path->path();
    if (!filePath) {
        completion(false, qv_errorWithCode(QVErrorCodeProcessingFailed, "the clip's path leaves its folder"));
        return;
    }
    // Rounded, not cut, so that a product just under a whole number does not lose a nanosecond;
    // 0.25 s gives 250000000.
    const auto nanoseconds = static_cast<std::int64_t>(std::llround(duration * 1e9));
    // Set to a failure first: if the texture yields no image and the callback does not run, the
    // caller gets this error. The callback writes to this local by reference, so it has to run
    // before mappedCGImage returns.
    pf::Status written = pf::mediaError(pf::MediaErrorCode::InvalidInput, "the frame could not be read");
    input_->mappedCGImage([&](const std::shared_ptr<pf::Image>& image, bool) {
        written = pf::writeStillVideoClip(*filePath, *image, nanoseconds);
    });
    if (!written.ok()) {
        const pf::Error& error = written.error();
        if (error.domain() == pf::MediaErrorDomain && error.code() == static_cast<long>(pf::MediaErrorCode::RemoveFailed))
            completion(false, qv_errorWithCodeUnderlyingError(QVErrorCodeRemovalFailed, error));
        else
            completion(false, qv_errorWithCodeUnderlyingError(QVErrorCodeProcessingFailed, error));
        return;
    }
    // Only this path moves the completion away, so the failure branches above still hold a
    // callable one.
    pf::DispatchQueue::main()->async([completion = std::move(completion)] { completion(true, std::nullopt); });
}
