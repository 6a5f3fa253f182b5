#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class MVTexture;
class QVFilePath;

// Turns one rendered frame into a still clip (pf::writeStillVideoClip): one H.264 track of the
// texture's size in MPEG-4, the frame at 0 and again at the duration, alpha dropped. Encoding runs
// on the caller's thread; a failure before the file is finished calls the completion at once, on
// that thread; a finished clip is reported on the main queue. The completion runs exactly once.
class QVAnimatedSessionSingleFrameVideoProducer : public pf::Object {
    PF_CLASS(QVAnimatedSessionSingleFrameVideoProducer, pf::Object)
public:
    using Completion = std::function<void(bool success, const std::optional<pf::Error>& error)>;

    // The texture must be RGBA8Unorm (parameter assertion).
    explicit QVAnimatedSessionSingleFrameVideoProducer(std::shared_ptr<MVTexture> texture);

    // `duration` in seconds, above 0 (parameter assertion). A file already at the path is
    // replaced; when it cannot be removed the completion gets the removal error (code 8) and
    // nothing is written. Other failures give code 7 with the cause as underlying error, and
    // leave no file at the path.
    void produceVideoAssetInPath(const std::shared_ptr<QVFilePath>& path, double duration, Completion completion);

    const std::shared_ptr<MVTexture>& input() const { return input_; }

private:
    std::shared_ptr<MVTexture> input_;
};
