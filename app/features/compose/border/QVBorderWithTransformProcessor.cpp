/*
 * Builds the border processor on the shared transformable base and, in a partial run, puts the
 * back pass ahead of the border pass.
 */
#include "app/features/compose/border/QVBorderWithTransformProcessor.h"

QVBorderWithTransformProcessor::QVBorderWithTransformProcessor(std::shared_ptr<MVTexture> image,
                                                               std::shared_ptr<MVTexture> mask,
                                                               std::shared_ptr<MVTexture> output)
    : QVBorderWithTransformProcessorBase(std::move(image), std::move(mask), std::move(output), "Border") {
    resetInputModel();
}

void QVBorderWithTransformProcessor::processInRect(const cv::Rect2d& rect) {
    processBackProcessor();
    // The qualified name skips virtual dispatch; a plain call would re-enter this override without
    // end.
    QVBorderProcessor::processInRect(rect);
}

void QVBorderWithTransformProcessor::describe(pf::ClassDescription<QVBorderWithTransformProcessor>& d) {
    describeObjects(d);
}
