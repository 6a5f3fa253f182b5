/*
 * Keeps the photo's placement as quads in an observable handler and renders from whatever that
 * list holds at the time. Every list change, by a gesture or by setObjects(), reaches the owner
 * through one callback; drawing is separate and happens only when processBackProcessor() is
 * called.
 */
#include "app/features/compose/QVTransformablePhoto.h"

#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVQuadCopyProcessor.h"
#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"

std::shared_ptr<MVTexture> QVTransformablePhoto::canvasForImage(const std::shared_ptr<MVTexture>& image) {
    MVParameterAssert(image, "input");
    return MVTexture::textureWithPropertiesOf(*image);
}

QVTransformablePhoto::QVTransformablePhoto(std::shared_ptr<MVTexture> image, std::shared_ptr<MVTexture> canvas,
                                           std::function<void()> onObjectsChanged)
    : image_(std::move(image)), canvas_(std::move(canvas)) {
    objectsHandler_ = QVBasicProcessorObjectsHandler::make();
    // Observing starts before the default quad is added, so the callback already runs during
    // construction and must not rely on the owner holding this object yet.
    objectsObservation_ =
        objectsHandler_->observe("objects", pf::ObservingOptions::None,
                                 [changed = std::move(onObjectsChanged)](const pf::KeyValueChange& change) {
                                     if (!change.isPrior && changed) changed();
                                 });
    objectsHandler_->addObject(defaultImageQuad());
}

QVTransformablePhoto::~QVTransformablePhoto() = default;

std::vector<std::shared_ptr<MVQuad>> QVTransformablePhoto::objects() const {
    std::vector<std::shared_ptr<MVQuad>> quads;
    // Objects that aren't quads are skipped, so the result can be shorter than the handler's list.
    for (const auto& object : objectsHandler_->objects())
        if (auto quad = std::dynamic_pointer_cast<MVQuad>(object)) quads.push_back(std::move(quad));
    return quads;
}

pf::Status QVTransformablePhoto::validateObjects(const std::vector<std::shared_ptr<MVQuad>>& objects) {
    if (objects.empty())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The photo needs a quad: an empty list is refused");
    for (const auto& quad : objects)
        if (!quad) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The photo's quads must all be given");
    return {};
}

pf::Status QVTransformablePhoto::setObjects(const std::vector<std::shared_ptr<MVQuad>>& objects) {
    if (auto status = validateObjects(objects); !status.ok()) return status;
    // The list is emptied and refilled one quad at a time, each step a change of its own, so the
    // callback can see it empty or half filled.
    objectsHandler_->removeAllObjects();
    for (const auto& quad : objects) objectsHandler_->addObject(quad);
    return {};
}

std::shared_ptr<MVQuad> QVTransformablePhoto::defaultImageQuad() const {
    const cv::Size2d size = canvas_->size();
    return MVQuad::quadFromRectWithOrigin(pf::Point{0, 0}, pf::Size{size.width, size.height});
}

void QVTransformablePhoto::setBackgroundColor(MVVector4 color) {
    for (float component : {color.x, color.y, color.z, color.w}) {
        // Alpha is checked too, and both 0 and 1 pass; the stored colour changes only after all
        // four checks.
        MVParameterAssert(component >= 0, "backgroundColor >= self.minBackgroundColor");
        MVParameterAssert(component <= 1, "backgroundColor <= self.maxBackgroundColor");
    }
    backgroundColor_ = color;
}

const std::shared_ptr<MVQuadCopyProcessor>& QVTransformablePhoto::backProcessor() {
    if (!backProcessor_) backProcessor_ = std::make_shared<MVQuadCopyProcessor>(image_, canvas_);
    return backProcessor_;
}

void QVTransformablePhoto::processBackProcessor() {
    // The quad may cover only part of the canvas, so clearing first removes the last run's pixels:
    // a photo moved 50 pixels right leaves a 50-pixel strip of background at the left.
    MVRenderState::replace().executeInScope([&] { canvas_->clearWithColor(backgroundColor_); });
    const auto quads = objects();
    if (quads.empty()) return;
    // The copy processor is kept between runs while the quad can change, so it is handed over each
    // time; further quads are not drawn.
    backProcessor()->setOutputQuad(quads.front());
    backProcessor()->process();
}
