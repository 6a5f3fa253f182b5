#include "app/features/compose/border/QVBorderWithTransformProcessor.h"

#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"

QVBorderWithTransformProcessor::QVBorderWithTransformProcessor(std::shared_ptr<MVTexture> image,
                                                               std::shared_ptr<MVTexture> mask,
                                                               std::shared_ptr<MVTexture> output)
    : QVBorderProcessor(QVTransformablePhoto::canvasForImage(image), std::move(mask), std::move(output)),
      photo_(image, inputTexture(), [this] { changeValue("objects", [] {}); }) {
    resetInputModel();
}

pf::Size QVBorderWithTransformProcessor::inputSize() const {
    const cv::Size2d size = inputTexture()->size();
    return {size.width, size.height};
}

pf::Size QVBorderWithTransformProcessor::outputSize() const {
    const cv::Size2d size = outputTexture()->size();
    return {size.width, size.height};
}

void QVBorderWithTransformProcessor::setObjects(const std::vector<std::shared_ptr<MVQuad>>& objects) {
    if (auto status = photo_.setObjects(objects); !status.ok())
        MVLogError("Border: %s; the photo keeps its place", qv_errorCauseDescription(status.error()).c_str());
}

void QVBorderWithTransformProcessor::process() {
    processBackProcessor();
    QVBorderProcessor::process();
}

void QVBorderWithTransformProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // One screen frame: the canvas with the photo in its quad, then the border over it on screen.
    MVRenderState::replace().executeInScope([&] {
        processBackProcessor();
        QVBorderProcessor::processToFramebufferWithSize(size, outputRect);
    });
}

void QVBorderWithTransformProcessor::processInRect(const cv::Rect2d& rect) {
    processBackProcessor();
    QVBorderProcessor::processInRect(rect);
}

void QVBorderWithTransformProcessor::describe(pf::ClassDescription<QVBorderWithTransformProcessor>& d) {
    using C = QVBorderWithTransformProcessor;
    d.property("objects", &C::objects, &C::setObjects)
        .property("defaultObjects", &C::defaultObjects)
        .template validator<std::vector<std::shared_ptr<MVQuad>>>(
            "objects", [](const C&, const std::vector<std::shared_ptr<MVQuad>>& objects) {
                return QVTransformablePhoto::validateObjects(objects);
            });
}
