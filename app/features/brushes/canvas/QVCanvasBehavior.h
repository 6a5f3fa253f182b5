#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MVEngine/painting/MVPainter.h"
#include "MVKit/MVVector.h"
#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/feature/behaviors/QVUserInteractionListener.h"
#include "app/storage/playback/QVPlaybackProvider.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/runtime/ClassDescription.h"

class MVBrush;
class MVBrushRandomState;
class MVRotatedRect;
class MVTexture;
class MVView;
class QVBrushModel;
class QVCanvasBehavior;
class QVCanvasSnapshotCopy;
class QVCanvasStroke;
class QVCanvasStrokePlaybackStep;

// Where the canvas sits in the content when it does not span it. Both members are optional.
class QVCanvasBehaviorTransformDelegate {
public:
    virtual ~QVCanvasBehaviorTransformDelegate() = default;
    // The part of the content (content pixels) the canvas texture covers; nothing when the canvas
    // spans the whole content at its scaling factor.
    virtual std::shared_ptr<MVRotatedRect> canvasRectInContentCoordinates() { return nullptr; }
    // A factor folded into the zoom scale strokes are painted at; nothing or 0 counts as 1.
    virtual std::optional<double> canvasZoomScale() { return std::nullopt; }
};

// The owner of a canvas behaviour: it supplies the brushes and the canvas's initial state, and
// hears of the strokes as they are painted. Only the first three members are required.
class QVCanvasBehaviorDelegate : public QVCanvasBehaviorTransformDelegate, public QVUndoProviderDelegate {
public:
    // The brush the next stroke is painted with.
    virtual std::shared_ptr<MVBrush> currentBrush() = 0;
    // A new brush built from a recorded model, to replay a stroke: it must paint as the brush the
    // model was read from. A model the brush refuses is an error, and the brush it would have
    // changed is left alone.
    virtual pf::Result<std::shared_ptr<MVBrush>> brushWithModel(const std::shared_ptr<QVBrushModel>& model) = 0;
    // Puts the canvas into the feature's initial state, normally clearWithColor(colour, false).
    virtual void canvasBehaviorResetToInitialState(QVCanvasBehavior& behavior) = 0;
    virtual void canvasBehaviorStrokeStarted(QVCanvasBehavior& /*behavior*/) {}
    // The areas just painted, normalised to the canvas texture (0 to 1 across it on each axis).
    virtual void canvasBehaviorStrokeChangedRotatedRects(QVCanvasBehavior& /*behavior*/,
                                                         const std::vector<std::shared_ptr<MVRotatedRect>>& /*rects*/) {}
    virtual void canvasBehaviorStrokeEnded(QVCanvasBehavior& /*behavior*/) {}
    // The action the next stroke's undo and redo texts name; nothing gives "Paint stroke".
    virtual std::optional<std::string> currentBrushDescription() { return std::nullopt; }
};

// Paints with the delegate's brush onto a canvas texture shown in a feature screen, records
// every stroke and every undoable clear as a step of the feature's in-feature undo, and gives the
// playback engine snapshots of the canvas and replays its steps.
//
// Strokes go straight into the canvas texture (painter mode 1) along straight segments between
// the collected points, unless the brush brings its own interpolation. The brush's model and the
// state of all its generators are taken at touch-down, before the brush has drawn or started
// anything, and kept with the recorded stroke: a replay builds the brush again from the model
// (through the delegate), puts the random state back and paints the same pixels. A replay is
// checked before the playback engine touches anything (verifyStep): a model the delegate refuses,
// a random state the brush cannot take or a stroke that cannot be painted fails that undo or redo
// with its error, and nothing is painted.
//
// `canvasSolidColor` (observable) is the one colour filling the whole canvas, or the null colour
// when the canvas holds anything else; a canvas known to be one colour is snapshotted as that
// colour, otherwise as a copy of its texture. A stroke costs 0.2 and a clear nothing, so with the
// engine's default spacing every fifth stroke brings a snapshot.
//
// Listeners hear of every live stroke (Began, Changed per painted batch, Ended), and the bus gets
// the gesture "Canvas Stroke" at its start and end; replays tell nobody. The delegate, the
// listeners and the playback engine are held weakly.
//
// A snapshot's copy of the canvas is made on the GPU queue of the canvas's share group when the
// injector has one that runs (see QVCanvasSnapshotCopy), so the stroke that brings the snapshot
// returns without waiting for its draws to finish; the next stroke, clear, restore, replay or
// snapshot first makes sure that copy is made, as does a read of the snapshot's texture. The
// canvas is written only through the behaviour meanwhile.
//
// Main thread only, with the GL context of the canvas texture current.
class QVCanvasBehavior : public pf::Object,
                         public MVPainterDelegate,
                         public QVFeatureInteractionProvider,
                         public QVUndoProvider,
                         public QVUserInteractionProvider {
    PF_CLASS(QVCanvasBehavior, pf::Object)
public:
    static constexpr double kStrokeCost = 0.2;
    static constexpr unsigned kNavigationMode = 3;

    // The delegate, the canvas and the view must be given, tested in that order (parameter
    // assertions). Ends by asking the delegate to reset the canvas.
    static std::shared_ptr<QVCanvasBehavior> initWithCanvas(std::shared_ptr<MVTexture> canvas,
                                                            double canvasToContentScalingFactor,
                                                            std::shared_ptr<MVView> mvView,
                                                            const std::shared_ptr<QVCanvasBehaviorDelegate>& delegate);
    static std::shared_ptr<QVCanvasBehavior> initWithCanvas(std::shared_ptr<MVTexture> canvas,
                                                            std::shared_ptr<MVView> mvView,
                                                            const std::shared_ptr<QVCanvasBehaviorDelegate>& delegate) {
        return initWithCanvas(std::move(canvas), 1, std::move(mvView), delegate);
    }
    QVCanvasBehavior() = default;

    // Fills the canvas with the colour; an undoable clear is recorded as a step.
    void clearWithColor(MVVector4 color, bool undoable);

    const std::shared_ptr<MVTexture>& canvasTexture() const { return canvasTexture_; }
    const std::shared_ptr<MVView>& mvView() const { return mvView_; }
    const std::shared_ptr<MVPainter>& painter() const { return painter_; }
    std::shared_ptr<QVCanvasBehaviorDelegate> delegate() const { return delegate_.lock(); }
    MVVector4 canvasSolidColor() const { return canvasSolidColor_; }
    double canvasToContentScalingFactor() const { return canvasToContentScalingFactor_; }
    const pf::AffineTransform& contentToCanvasTransform() const { return contentToCanvasTransform_; }
    // The last record handed to the listeners (the Ended one after a stroke).
    const std::shared_ptr<QVCanvasStroke>& currentStroke() const { return currentStroke_; }
    const std::shared_ptr<QVBrushModel>& currentStrokeBrushModel() const { return currentStrokeBrushModel_; }
    const std::shared_ptr<MVBrushRandomState>& currentStrokeInitialRandomState() const {
        return currentStrokeInitialRandomState_;
    }

    void setPlaybackProviderName(std::optional<std::string> name) { playbackProviderName_ = std::move(name); }

    // QVFeatureInteractionProvider: navigation mode 3 (two-finger pan and pinch), no recognizers,
    // the painter's touch collector as touch delegate, touches forwarded. Made once.
    std::shared_ptr<QVFeatureInteraction> interaction() const override;

    // QVUserInteractionProvider. A listener is held once however often it is attached, but told
    // of every attachment.
    void attachListener(const std::shared_ptr<QVUserInteractionListener>& listener) override;
    void detachListener(const std::shared_ptr<QVUserInteractionListener>& listener) override;
    // The listeners still alive.
    std::vector<std::shared_ptr<QVUserInteractionListener>> listeners() const;

    // MVPainterDelegate.
    void mvPainterWillBeginStroke(MVPainter& painter) override;
    void mvPainterDidPaintInRotatedRects(MVPainter& painter,
                                         const std::vector<std::shared_ptr<MVRotatedRect>>& rects) override;
    void mvPainterDidFinishStroke(MVPainter& painter, const std::shared_ptr<MVPainterStroke>& stroke) override;
    // The map from content pixels to canvas pixels: the delegate's canvas rect onto the canvas,
    // else the scale by 1 / factor.
    std::optional<pf::AffineTransform> alternativeCoordinateSystemTransform() override;
    // The view's zoom scale times the factor times the delegate's canvas zoom scale.
    std::optional<double> alternativeZoomScale() override;

    // QVUndoProvider.
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override;
    // Nothing: the delegate's reset. Another kind than the two canvas snapshots is an assertion
    // ("Invalid snapshot class: %s"), as is a texture of another size than the canvas.
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override;
    pf::Status verifyStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    // A stroke or clear step is painted; any other goes to the delegate's custom steps (a delegate
    // without them fails the assertion "Delegate does not implement method to handle custom
    // step: %s", which verifyStep reports as an error before a replay starts). A stroke whose
    // brush cannot be built is logged and leaves the canvas as it was.
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    std::optional<std::string> playbackProviderName() const override { return playbackProviderName_; }
    std::string playbackProviderClassName() const override { return objectClass().name(); }
    // A refusal of the engine is logged; without an engine nothing is recorded.
    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) override;
    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return playbackEngine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override {
        playbackEngine_ = engine;
    }
    // Canvas steps are never grouped: accepted and ignored.
    void beginTransactionWithUndoDescription(const std::optional<std::string>& /*description*/) {}
    void endTransactionWithRedoDescription(const std::optional<std::string>& /*description*/) {}

    static void describe(pf::ClassDescription<QVCanvasBehavior>& d);

private:
    void setCanvasSolidColor(MVVector4 color);
    // Returns once the last snapshot's copy of the canvas is made, before the canvas is written.
    void finishSnapshotCopy();
    void sendToListeners(const std::shared_ptr<QVCanvasStroke>& record);
    // The brush to replay the step with: built by the delegate from the step's model, with the
    // step's random state put back.
    pf::Result<std::shared_ptr<MVBrush>> replayBrushForStep(const QVCanvasStrokePlaybackStep& step);

    std::weak_ptr<QVPlaybackEngineProtocol> playbackEngine_;
    std::shared_ptr<MVTexture> canvasTexture_;
    MVVector4 canvasSolidColor_ = MVVector4::null();
    std::optional<std::string> playbackProviderName_;
    std::weak_ptr<QVCanvasBehaviorDelegate> delegate_;
    std::shared_ptr<MVView> mvView_;
    std::shared_ptr<MVPainter> painter_;
    mutable std::shared_ptr<QVFeatureInteraction> interaction_;
    double canvasToContentScalingFactor_ = 1;
    pf::AffineTransform contentToCanvasTransform_;
    std::shared_ptr<QVBrushModel> currentStrokeBrushModel_;
    std::shared_ptr<MVBrushRandomState> currentStrokeInitialRandomState_;
    std::vector<std::weak_ptr<QVUserInteractionListener>> interactionListeners_;
    std::shared_ptr<QVCanvasStroke> currentStroke_;
    // The last snapshot's copy of the canvas, until the canvas is next written.
    std::shared_ptr<QVCanvasSnapshotCopy> snapshotCopy_;
    // Brushes built while a replay was checked, for the very steps the replay then plays.
    std::vector<std::pair<std::weak_ptr<QVCanvasStrokePlaybackStep>, std::shared_ptr<MVBrush>>> preparedBrushes_;
};
