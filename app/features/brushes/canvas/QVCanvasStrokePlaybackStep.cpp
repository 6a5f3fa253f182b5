/*
 * Makes a stroke step from its three parts and checks for the same three, in the same order, after
 * a load. A missing part stops the caller with an assertion when code makes the step, but comes
 * back as an error when the step was stored.
 */
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"

std::shared_ptr<QVCanvasStrokePlaybackStep> QVCanvasStrokePlaybackStep::initWithBrushModel(
    const std::shared_ptr<QVBrushModel>& brushModel, std::shared_ptr<MVPainterStroke> painterStroke,
    std::shared_ptr<MVBrushRandomState> brushRandomState) {
    MVParameterAssert(brushModel, "brushModel");
    MVParameterAssert(painterStroke, "painterStroke");
    MVParameterAssert(brushRandomState, "brushRandomState");
    auto step = std::make_shared<QVCanvasStrokePlaybackStep>();
    // Copied so that later edits to the caller's model do not reach the step; the other two
    // objects are shared with the caller.
    step->setBrushModel(brushModel->copyAs<QVBrushModel>());
    step->setPainterStroke(std::move(painterStroke));
    step->setBrushRandomState(std::move(brushRandomState));
    return step;
}

pf::Status QVCanvasStrokePlaybackStep::didLoad() {
    if (!brushModel()) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A stored canvas stroke has no brush model");
    if (!painterStroke()) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A stored canvas stroke has no stroke");
    if (!brushRandomState())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A stored canvas stroke has no brush random state");
    return {};
}
