#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "MVKit/MVRotatedRect.h"
#include "app/feature/behaviors/QVUserInteraction.h"
#include "app/features/brushes/canvas/QVCanvasStrokeElement.h"

class MVView;

// One record of a stroke on the canvas, as painting behaviours hand it to their user-interaction
// listeners: a record when the finger goes down (no elements), one per batch of dabs (the areas
// of that batch only) and one when it lifts (no elements), all with the stroke's identifier.
// Records are values: every step makes a new one, and none changes once handed out. A listener
// that wants the whole stroke's area collects it from the changed records.
class QVCanvasStroke : public QVUserInteraction {
public:
    using Elements = std::vector<std::shared_ptr<QVCanvasStrokeElement>>;

    // Stores the four values as they are; the view must be given (parameter assertion).
    QVCanvasStroke(pf::Uuid uuid, QVUserInteractionState state, Elements elements, std::shared_ptr<MVView> view);

    // A new stroke's first record: a fresh identifier, Began, no elements.
    static std::shared_ptr<QVCanvasStroke> beginStrokeWithView(std::shared_ptr<MVView> view);
    // The next record: the stroke's identifier and view, Changed, one element per rotated rect in
    // the view (equal rects once, in the order first given). Continuing an ended stroke fails the
    // parameter assertion "Can not continue a stroke after it was ended".
    static std::shared_ptr<QVCanvasStroke> continueStroke(const QVCanvasStroke& stroke,
                                                          const std::vector<std::shared_ptr<MVRotatedRect>>& rotatedRects);
    // The last record: the stroke's identifier and view, Ended, no elements.
    static std::shared_ptr<QVCanvasStroke> endStroke(const QVCanvasStroke& stroke);

    pf::Uuid uuid() const override { return uuid_; }
    std::uint64_t state() const override { return state_; }
    std::vector<std::shared_ptr<QVUserInteractionElement>> elements() const override;
    const Elements& canvasStrokeElements() const { return elements_; }
    const std::shared_ptr<MVView>& mvView() const { return view_; }

private:
    pf::Uuid uuid_;
    QVUserInteractionState state_;
    Elements elements_;
    std::shared_ptr<MVView> view_;
};
