#include "app/features/compose/frame/QVFrameWithTransformProcessor.h"

#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"

QVFrameWithTransformProcessor::QVFrameWithTransformProcessor(std::shared_ptr<MVTexture> image,
                                                             std::shared_ptr<MVTexture> mask,
                                                             std::shared_ptr<MVTexture> output)
    : QVFrameBaseProcessor(QVTransformablePhoto::canvasForImage(image), std::move(mask), std::move(output)),
      photo_(image, inputTexture(), [this] { changeValue("objects", [] {}); }) {
    resetInputModel();
}

pf::Size QVFrameWithTransformProcessor::inputSize() const {
    const cv::Size2d size = inputTexture()->size();
    return {size.width, size.height};
}

pf::Size QVFrameWithTransformProcessor::outputSize() const {
    const cv::Size2d size = outputTexture()->size();
    return {size.width, size.height};
}

void QVFrameWithTransformProcessor::setObjects(const std::vector<std::shared_ptr<MVQuad>>& objects) {
    if (auto status = photo_.setObjects(objects); !status.ok())
        MVLogError("Frame: %s; the photo keeps its place", qv_errorCauseDescription(status.error()).c_str());
}

void QVFrameWithTransformProcessor::process() {
    processBackProcessor();
    QVFrameBaseProcessor::process();
}

void QVFrameWithTransformProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // One screen frame: the canvas with the photo in its quad, then the frame over it on screen.
    MVRenderState::replace().executeInScope([&] {
        processBackProcessor();
        QVFrameBaseProcessor::processToFramebufferWithSize(size, outputRect);
    });
}

void QVFrameWithTransformProcessor::describe(pf::ClassDescription<QVFrameWithTransformProcessor>& d) {
    using C = QVFrameWithTransformProcessor;
    d.property("objects", &C::objects, &C::setObjects)
        .property("defaultObjects", &C::defaultObjects)
        .template validator<std::vector<std::shared_ptr<MVQuad>>>(
            "objects", [](const C&, const std::vector<std::shared_ptr<MVQuad>>& objects) {
                return QVTransformablePhoto::validateObjects(objects);
            });
}
