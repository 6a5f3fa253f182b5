#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MVKit/MVVector.h"
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/playback/QVPlaybackStep.h"
#include "platform/runtime/Injector.h"

// A canvas filled with one colour, as an undoable step of a canvas behaviour. Filling the canvas
// makes every earlier stroke and clear pointless, so this step replaces them in both directions:
// a replay skips whatever came before the last clear, and undoing a stroke or clear that follows
// a clear paints that clear again. Steps of any other kind are never replaced.
//
// It costs nothing towards the next snapshot (the base's cost of 0 is kept), and it describes
// itself with the features table's "Quarvel.Clear" each time it is asked, in the language of the
// moment, whatever was stored.
class QVCanvasClearPlaybackStep : public QVPlaybackStep {
    PF_CLASS(QVCanvasClearPlaybackStep, QVPlaybackStep)
public:
    // (0, 0, 0, 0) for a step made with the plain initialiser.
    PF_READONLY_PROPERTY(MVVector4, color, Color, 0, 0, 0, 0)

    QVCanvasClearPlaybackStep() = default;
    static std::shared_ptr<QVCanvasClearPlaybackStep> initWithColor(MVVector4 color) {
        auto step = std::make_shared<QVCanvasClearPlaybackStep>();
        step->setColor(color);
        return step;
    }

    // The colour the canvas is filled with when the step is played; subclasses (the mask's fill
    // and clear) may answer another one than the stored colour.
    virtual MVVector4 clearColor() const { return color(); }
    // The action the descriptions name.
    virtual std::string localizedActionName() const {
        static constexpr const char* key = "Quarvel.Clear";
        auto injector = pf::Injector::defaultInjector();
        auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
        return tables ? (*tables->featuresTable())[key] : std::string(key);
    }

    bool shouldReplaceStepGoingBackward(const QVPlaybackStep& step) const override { return isCanvasStep(step); }
    bool shouldReplaceStepGoingForward(const QVPlaybackStep& step) const override { return isCanvasStep(step); }
    std::optional<std::string> playbackUndoDescription() const override {
        return qv_undoDescriptionForAction(localizedActionName());
    }
    std::optional<std::string> playbackRedoDescription() const override {
        return qv_redoDescriptionForAction(localizedActionName());
    }

    // A clear or stroke step of a canvas, or of a subclass of either.
    static bool isCanvasStep(const QVPlaybackStep& step) {
        return dynamic_cast<const QVCanvasClearPlaybackStep*>(&step) ||
               dynamic_cast<const QVCanvasStrokePlaybackStep*>(&step);
    }

protected:
    void setClearColor(MVVector4 color) { setColor(color); }
};
