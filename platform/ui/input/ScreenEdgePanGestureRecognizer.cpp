/*
 * Lets a pan through only when it starts at a chosen window edge and heads inward. Touch-down
 * records in startEdges_ which allowed edges the finger is near, the translation check reads them
 * to accept or refuse a direction, and reset clears them for the next attempt.
 */
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/views/Window.h"

namespace pf {

std::shared_ptr<ScreenEdgePanGestureRecognizer> ScreenEdgePanGestureRecognizer::make(unsigned edges, Action action) {
    auto r = std::make_shared<ScreenEdgePanGestureRecognizer>();
    r->setEdges(edges);
    if (action) r->addAction(std::move(action));
    return r;
}

void ScreenEdgePanGestureRecognizer::touchesBegan(const TouchList& touches, Event* event) {
    // The counts match only when no earlier finger is held, so a finger added later skips the edge
    // test.
    if (numberOfTouches() == touches.size()) {
        auto window = touches.front()->window();
        const Rect b = window ? window->bounds() : Rect::zero();
        const Point p = touches.front()->windowLocation();
        startEdges_ = RectEdgeNone;
        if (p.y - b.minY() <= EdgeRegion) startEdges_ |= RectEdgeTop;
        if (p.x - b.minX() <= EdgeRegion) startEdges_ |= RectEdgeLeft;
        if (b.maxY() - p.y <= EdgeRegion) startEdges_ |= RectEdgeBottom;
        if (b.maxX() - p.x <= EdgeRegion) startEdges_ |= RectEdgeRight;
        // A corner can match two edges: (5, 8) in a window at the origin sets top and left, and
        // edges_ then drops those not asked for.
        startEdges_ &= edges_;
        if (startEdges_ == RectEdgeNone) return setState(State::Failed);
    }
    PanGestureRecognizer::touchesBegan(touches, event);
}

bool ScreenEdgePanGestureRecognizer::mayBeginWithTranslation(Point t) {
    // A tie counts as horizontal, so (10, 10) can begin a pan from the left edge but not from the
    // top one.
    const bool horizontal = std::abs(t.x) >= std::abs(t.y);
    return (horizontal && (((startEdges_ & RectEdgeLeft) && t.x > 0) || ((startEdges_ & RectEdgeRight) && t.x < 0))) ||
           (!horizontal && (((startEdges_ & RectEdgeTop) && t.y > 0) || ((startEdges_ & RectEdgeBottom) && t.y < 0)));
}

void ScreenEdgePanGestureRecognizer::reset() {
    startEdges_ = RectEdgeNone;
    PanGestureRecognizer::reset();
}

}  // namespace pf
