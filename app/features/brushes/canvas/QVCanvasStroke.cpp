#include "app/features/brushes/canvas/QVCanvasStroke.h"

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
    Elements elements;
    for (const auto& rect : rotatedRects) {
        MVParameterAssert(rect);
        auto element = std::make_shared<QVCanvasStrokeElement>(*rect, stroke.mvView());
        bool seen = false;
        for (const auto& earlier : elements) seen = seen || earlier->isEqualToCanvasStrokeElement(*element);
        if (!seen) elements.push_back(std::move(element));
    }
    return std::make_shared<QVCanvasStroke>(stroke.uuid(), QVUserInteractionStateChanged, std::move(elements),
                                            stroke.mvView());
}

std::shared_ptr<QVCanvasStroke> QVCanvasStroke::endStroke(const QVCanvasStroke& stroke) {
    return std::make_shared<QVCanvasStroke>(stroke.uuid(), QVUserInteractionStateEnded, Elements{}, stroke.mvView());
}

std::vector<std::shared_ptr<QVUserInteractionElement>> QVCanvasStroke::elements() const {
    return {elements_.begin(), elements_.end()};
}
