/*
 * Fixes a painted area at construction, as its own copy of the rect plus bounds converted for the
 * view, and gives the equality and hash by which a stroke drops repeated areas.
 */
#include "app/features/brushes/canvas/QVCanvasStrokeElement.h"

#include <functional>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/feature/views/MVViewCoordinates.h"

QVCanvasStrokeElement::QVCanvasStrokeElement(const MVRotatedRect& rotatedRect, std::shared_ptr<MVView> view) {
    MVParameterAssert(view);
    rotatedRect_ = rotatedRect.copy();
    view_ = std::move(view);
    boundingRect_ = convertRectFromNormalizedContentToView(*view_, rotatedRect_->boundingRect());
}

std::shared_ptr<pf::View> QVCanvasStrokeElement::view() const {
    return view_;
}

bool QVCanvasStrokeElement::isEqualToCanvasStrokeElement(const QVCanvasStrokeElement& other) const {
    return this == &other || (view_ == other.view_ && rotatedRect_->isEqual(*other.rotatedRect_));
}

std::size_t QVCanvasStrokeElement::hash() const {
    // Mixes only the two parts that equality compares; the bounding rect takes part in neither.
    return rotatedRect_->hash() ^ std::hash<const MVView*>()(view_.get());
}
