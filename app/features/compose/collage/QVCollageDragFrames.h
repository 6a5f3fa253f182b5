#pragma once

#include <memory>
#include <string>

#include <opencv2/core/types.hpp>

#include "platform/graphics/Point.h"

class MVTexture;
class QVCollageImageModel;
class QVFrameBaseProcessor;

// The frames of a photo dragged across the collage onto another cell: the framed collage under
// the photo is drawn once and kept, and each frame puts back only the rectangle the photo last
// covered before the photo is drawn on top, unclipped and unrotated. The kept collage is used
// while what it was drawn from stays (the caller's signature of it) and the output is as the last
// drag frame left it. Main thread only, with the GL context current.
class QVCollageDragFrames {
public:
    // The framed collage under the dragged photo into `output`, drawn by `frame` when the kept
    // one cannot serve.
    void drawFramedCollage(QVFrameBaseProcessor& frame, const std::shared_ptr<MVTexture>& output,
                           const std::string& signature);
    // The dragged photo (the cell's texture at its scaling) on top, its corner at `origin`; no
    // cell draws nothing.
    void drawPhoto(const QVCollageImageModel* cell, pf::Point origin, const std::shared_ptr<MVTexture>& output);
    // The drag has ended: nothing is kept for the next one.
    void reset() { framedCollage_ = nullptr; }

private:
    std::shared_ptr<MVTexture> framedCollage_;
    std::string framedCollageSignature_;
    std::string outputGenerationAfterFrame_;
    // Every pixel the photo may have touched in the last frame.
    cv::Rect photoCoverage_;
};
