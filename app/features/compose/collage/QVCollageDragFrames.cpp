/*
 * Draws a drag frame in two calls: drawFramedCollage puts the collage without the photo into the
 * output, then drawPhoto lays the photo over it. The second call records the rectangle it touched
 * and the output's generation, and the next frame's first call reads both to choose between a full
 * redraw and a small restore.
 */
#include "app/features/compose/collage/QVCollageDragFrames.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVKit/MVRotatedRect.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/compose/collage/QVCollageImageModel.h"

void QVCollageDragFrames::drawFramedCollage(QVFrameBaseProcessor& frame, const std::shared_ptr<MVTexture>& output,
                                            const std::string& signature) {
    const bool kept = framedCollage_ && signature == framedCollageSignature_ &&
                      output->generationID() == outputGenerationAfterFrame_;
    if (!kept) {
        frame.process();
        if (!framedCollage_ || framedCollage_->size() != output->size() ||
            !(framedCollage_->pixelFormat() == output->pixelFormat()))
            framedCollage_ = MVTexture::textureWithPropertiesOf(*output);
        // Copied before drawPhoto runs, so that a later restore brings back the collage without
        // the photo.
        output->cloneTo(framedCollage_);
        framedCollageSignature_ = signature;
    } else if (!photoCoverage_.empty()) {
        const auto covered = MVRotatedRect::rect(
            pf::Rect::make(photoCoverage_.x, photoCoverage_.y, photoCoverage_.width, photoCoverage_.height));
        MVRectCopyProcessor restore(framedCollage_, output);
        restore.setInputRect(covered);
        restore.setOutputRect(covered);
        restore.process();
    }
}

void QVCollageDragFrames::drawPhoto(const QVCollageImageModel* cell, pf::Point origin,
                                    const std::shared_ptr<MVTexture>& output) {
    // Cleared before the early return, so that a frame without a cell leaves no old rectangle to
    // restore.
    photoCoverage_ = cv::Rect();
    if (!cell) return;
    const auto& texture = cell->imageTexture();
    const cv::Size2d size = texture->size();
    MVRectCopyProcessor copy(texture, output);
    const auto rect = MVRotatedRect::rectWithSize(pf::Size{size.width, size.height}, origin, cell->scaling(), 0);
    copy.setOutputRect(rect);
    copy.process();
    // Every pixel the photo may have touched, in whole pixels, one more on each side.
    const pf::Rect& r = rect->rect();
    const cv::Size2d outputSize = output->size();
    // A photo spanning 10.4 to 30.6 along x is recorded as 9 up to, but not including, 32.
    const cv::Rect drawn(cv::Point(int(std::floor(r.origin.x)) - 1, int(std::floor(r.origin.y)) - 1),
                         cv::Point(int(std::ceil(r.origin.x + r.size.width)) + 1,
                                   int(std::ceil(r.origin.y + r.size.height)) + 1));
    photoCoverage_ = drawn & cv::Rect(0, 0, int(outputSize.width), int(outputSize.height));
    // Read after the copy, so that the photo's own draw does not count as a change to the output.
    outputGenerationAfterFrame_ = output->generationID();
}
