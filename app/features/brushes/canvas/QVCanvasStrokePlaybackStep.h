#pragma once

#include <memory>

#include "MVEngine/painting/MVBrushRandomState.h"
#include "MVEngine/painting/MVPainterStroke.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/storage/playback/QVPlaybackStep.h"

// One stroke painted on a canvas, as an undoable step of a canvas behaviour: the model of the
// brush and the state of all its generators as they were when the stroke began, and the stroke
// the painter recorded. Painting the stroke again with a brush built from the model and given the
// random state lays the same dabs. The step never replaces another (the base's answers).
//
// Kept in the playback storage's entry as the three objects themselves (the stroke is never
// changed once finished, the model and the random state are copies); a step read back without
// one of them is damaged.
class QVCanvasStrokePlaybackStep : public QVPlaybackStep {
    PF_CLASS(QVCanvasStrokePlaybackStep, QVPlaybackStep)
public:
    PF_READONLY_PROPERTY(std::shared_ptr<QVBrushModel>, brushModel, BrushModel)
    PF_READONLY_PROPERTY(std::shared_ptr<MVPainterStroke>, painterStroke, PainterStroke)
    PF_READONLY_PROPERTY(std::shared_ptr<MVBrushRandomState>, brushRandomState, BrushRandomState)

    QVCanvasStrokePlaybackStep() = default;
    // Keeps a copy of the model and the stroke and random state themselves. Each must be given,
    // tested in the order model, stroke, random state (parameter assertions).
    static std::shared_ptr<QVCanvasStrokePlaybackStep> initWithBrushModel(
        const std::shared_ptr<QVBrushModel>& brushModel, std::shared_ptr<MVPainterStroke> painterStroke,
        std::shared_ptr<MVBrushRandomState> brushRandomState);

    pf::Status didLoad() override;
};
