/*
 * Builds the Frame feature's processor on the shared photo-moving base and registers its objects.
 */
#include "app/features/compose/frame/QVFrameWithTransformProcessor.h"

QVFrameWithTransformProcessor::QVFrameWithTransformProcessor(std::shared_ptr<MVTexture> image,
                                                             std::shared_ptr<MVTexture> mask,
                                                             std::shared_ptr<MVTexture> output)
    : QVFrameWithTransformProcessorBase(std::move(image), std::move(mask), std::move(output), "Frame") {
    // Runs in this constructor because virtual calls made during the base's construction would not
    // reach this class.
    resetInputModel();
}

void QVFrameWithTransformProcessor::describe(pf::ClassDescription<QVFrameWithTransformProcessor>& d) {
    describeObjects(d);
}
