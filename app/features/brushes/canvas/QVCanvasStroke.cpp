/*
 * Builds the records of one stroke as a chain: the first draws a new identifier, and each later
 * one takes the identifier and view from the record passed in, but not its elements. The passed
 * record is only read, so a listener may still hold it while the next is made.
 */
#include "app/features/brushes/canvas/QVCanvasStroke.h"

#include <unordered_set>

#include "MVKit/MVAssert.h"

QVCanvasStroke::QVCanvasStroke(pf::Uuid uuid, QVUserInteractionState state, Elements elements,
                               std::shared_ptr<MVView> view)
    : uuid_(uuid), state_(state), elements_(std::move(elements)), view_(std::move(view)) {
    MVParameterAssert(view_);
}

std::shared_ptr<QVCanvasStroke> QVCanvasStroke::beginStrokeWithView(std::shared_ptr<MVView> view) {
    return std::make_shared<QVCanvasStroke>(pf::Uuid(), QVUserInteractionStateBegan, Elements{},
                                            std::move(view));
}

std::shared_ptr<QVCanvasStroke> QVCanvasStroke::continueStroke(const QVCanvasStroke& stroke,
                                                               const std::vector<std::shared_ptr<MVRotatedRect>>& rotatedRects) {
    MVParameterAssert(stroke.state() != QVUserInteractionStateEnded, "Can not continue a stroke after it was ended");
    // A batch can hold thousands of dabs: equal ones are found by hash.
    struct ByValue {
        std::size_t operator()(const QVCanvasStrokeElement* e) const { return e->hash(); }
        bool operator()(const QVCanvasStrokeElement* a, const QVCanvasStrokeElement* b) const {
            return a->isEqualToCanvasStrokeElement(*b);
        }
    };
    // Holds bare pointers to elements that the vector below keeps alive. For rects A, B, A the
    // third insert finds the first A, so the result is A, B.
    std::unordered_set<const QVCanvasStrokeElement*, ByValue, ByValue> seen;
    Elements elements;
    elements.reserve(rotatedRects.size());
    for (const auto& rect : rotatedRects) {
        MVParameterAssert(rect);
        auto element = std::make_shared<QVCanvasStrokeElement>(*rect, stroke.mvView());
        // The set stores the element's address; moving the shared pointer into the vector leaves
        // that address valid. A refused duplicate was not stored, so it can die here.
        if (seen.insert(element.get()).second) elements.push_back(std::move(element));
    }
    return std::make_shared<QVCanvasStroke>(stroke.uuid(), QVUserInteractionStateChanged, std::move(elements),
                                            stroke.mvView());
}

std::shared_ptr<QVCanvasStroke> QVCanvasStroke::endStroke(const QVCanvasStroke& stroke) {
    return std::make_shared<QVCanvasStroke>(stroke.uuid(), QVUserInteractionStateEnded, Elements{}, stroke.mvView());
}

std::vector<std::shared_ptr<QVUserInteractionElement>> QVCanvasStroke::elements() const {
    // Each call builds a new vector of base pointers, but the elements themselves are shared.
    return {elements_.begin(), elements_.end()};
}
