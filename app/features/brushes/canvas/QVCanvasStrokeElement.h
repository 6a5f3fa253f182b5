#pragma once

#include <cstddef>
#include <memory>

#include "MVKit/MVRotatedRect.h"
#include "app/feature/behaviors/QVUserInteraction.h"

class MVView;

// One area a canvas stroke painted in one change: the painted rotated rect in normalised content
// coordinates (0 to 1 across the content on each axis), and its axis-aligned bounding rect in the
// canvas view's coordinates (points), converted once, at the zoom and pan of the moment it was
// made. Two elements are equal when they are of the very same view and their rotated rects are
// equal, so equal areas of one change count once.
class QVCanvasStrokeElement : public QVUserInteractionElement {
public:
    // The rect is copied; both must be given (parameter assertions).
    QVCanvasStrokeElement(const MVRotatedRect& rotatedRect, std::shared_ptr<MVView> view);

    const std::shared_ptr<MVRotatedRect>& rotatedRect() const { return rotatedRect_; }
    const std::shared_ptr<MVView>& mvView() const { return view_; }
    std::shared_ptr<pf::View> view() const override;
    pf::Rect boundingRect() const override { return boundingRect_; }

    bool isEqualToCanvasStrokeElement(const QVCanvasStrokeElement& other) const;
    std::size_t hash() const;

private:
    std::shared_ptr<MVRotatedRect> rotatedRect_;
    std::shared_ptr<MVView> view_;
    pf::Rect boundingRect_;
};
