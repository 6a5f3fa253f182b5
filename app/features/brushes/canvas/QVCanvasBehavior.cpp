/*
 * Joins a painter, its canvas texture and the undo engine. A live stroke arrives through the three
 * painter callbacks: the first fixes the brush and its starting state, the second passes painted
 * areas on, the third turns the stroke into a playback step. In the other direction the engine
 * asks for snapshots, restores them, and checks and plays steps. Both directions share the known
 * solid colour, which decides how a snapshot is stored, and the pending snapshot copy, which has
 * to be finished before the canvas is written.
 */
#include "app/features/brushes/canvas/QVCanvasBehavior.h"

#include <algorithm>
#include <exception>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVRotatedRect.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "app/features/brushes/canvas/QVCanvasClearPlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasSnapshotCopy.h"
#include "app/features/brushes/canvas/QVCanvasSolidColorPlaybackSnapshot.h"
#include "app/features/brushes/canvas/QVCanvasStroke.h"
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasTextureCopyPlaybackSnapshot.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/playback/QVPlaybackEngineProtocol.h"
#include "platform/runtime/Injector.h"

void QVCanvasBehavior::describe(pf::ClassDescription<QVCanvasBehavior>& d) {
    qv_describeInteraction(d);
    // The name has to match the one setCanvasSolidColor passes to changeValue.
    d.property("canvasSolidColor", &QVCanvasBehavior::canvasSolidColor);
}

std::shared_ptr<QVCanvasBehavior> QVCanvasBehavior::initWithCanvas(
    std::shared_ptr<MVTexture> canvas, double canvasToContentScalingFactor, std::shared_ptr<MVView> mvView,
    const std::shared_ptr<QVCanvasBehaviorDelegate>& delegate) {
    MVParameterAssert(delegate, "delegate");
    MVParameterAssert(canvas, "canvas");
    MVParameterAssert(mvView, "mvView");
    MVParameterAssert(canvasToContentScalingFactor > 0, "canvasToContentScalingFactor > 0");
    auto behavior = std::make_shared<QVCanvasBehavior>();
    behavior->delegate_ = delegate;
    behavior->canvasToContentScalingFactor_ = canvasToContentScalingFactor;
    behavior->canvasTexture_ = std::move(canvas);
    behavior->mvView_ = std::move(mvView);
    behavior->painter_ = MVPainter::painterWithMode(1, behavior->canvasTexture_);
    behavior->painter_->setDelegate(behavior);
    behavior->painter_->setSplineFactory(std::make_shared<MVLinearInterpolantFactory>());
    // With a factor of 2, content point (100, 40) lands on canvas point (50, 20).
    behavior->contentToCanvasTransform_ =
        pf::AffineTransform::makeScale(1 / canvasToContentScalingFactor, 1 / canvasToContentScalingFactor);
    // Comes last because the delegate normally answers with clearWithColor, which needs the
    // texture and the painter in place. No playback engine is set yet, so even an undoable clear
    // made here records no step.
    delegate->canvasBehaviorResetToInitialState(*behavior);
    return behavior;
}

void QVCanvasBehavior::setCanvasSolidColor(MVVector4 color) {
    // NaN never equals itself: compare the null colour by its flag.
    const bool same = color.isNull() ? canvasSolidColor_.isNull()
                                     : !canvasSolidColor_.isNull() && color.x == canvasSolidColor_.x &&
                                           color.y == canvasSolidColor_.y && color.z == canvasSolidColor_.z &&
                                           color.w == canvasSolidColor_.w;
    // Leaving early keeps observers from being told of a change when the colour stays the same, as
    // with two strokes in a row that both set the null colour.
    if (same) return;
    changeValue("canvasSolidColor", [&] { canvasSolidColor_ = color; });
}

void QVCanvasBehavior::clearWithColor(MVVector4 color, bool undoable) {
    // A pending copy still reads the canvas, so it must be done before the fill; otherwise the
    // earlier snapshot could pick up the new colour.
    finishSnapshotCopy();
    canvasTexture_->clearWithColor(color);
    // The painter's finished strokes are recorded in the steps; its own list need not grow.
    painter_->clearStrokes();
    setCanvasSolidColor(color);
    // Restoring a snapshot and replaying a clear step pass false: they repeat recorded history and
    // must not add a new step to it.
    if (!undoable) return;
    auto step = QVCanvasClearPlaybackStep::initWithColor(color);
    if (auto engine = playbackEngine())
        if (auto pushed = engine->pushStep(step, *this); !pushed)
            MVLogError("Could not push canvas clear playback step: %s", pushed.error().description().c_str());
}

std::shared_ptr<QVFeatureInteraction> QVCanvasBehavior::interaction() const {
    if (!interaction_) interaction_ = QVFeatureInteraction::make(kNavigationMode, {}, painter_->touchDelegateForMVView(), true);
    return interaction_;
}

// Listeners --------------------------------------------------------------------------------------

std::vector<std::shared_ptr<QVUserInteractionListener>> QVCanvasBehavior::listeners() const {
    // Gives strong references, so the listeners in the result stay alive while the caller walks
    // it. Dead entries are skipped here and removed on the next attach or detach.
    std::vector<std::shared_ptr<QVUserInteractionListener>> alive;
    for (const auto& weak : interactionListeners_)
        if (auto listener = weak.lock()) alive.push_back(std::move(listener));
    return alive;
}

void QVCanvasBehavior::attachListener(const std::shared_ptr<QVUserInteractionListener>& listener) {
    if (!listener) return;
    std::erase_if(interactionListeners_, [](const auto& weak) { return weak.expired(); });
    const bool held = std::any_of(interactionListeners_.begin(), interactionListeners_.end(),
                                  [&](const auto& weak) { return weak.lock() == listener; });
    if (!held) interactionListeners_.push_back(listener);
    listener->didAttachToProvider(*this);
}

void QVCanvasBehavior::detachListener(const std::shared_ptr<QVUserInteractionListener>& listener) {
    if (!listener) return;
    // Drops dead entries in the same pass. The listener is told of the detachment even if it was
    // not in the list.
    std::erase_if(interactionListeners_,
                  [&](const auto& weak) { return weak.expired() || weak.lock() == listener; });
    listener->didDetachFromProvider(*this);
}

void QVCanvasBehavior::sendToListeners(const std::shared_ptr<QVCanvasStroke>& record) {
    // Stored before anyone is told, so a listener that asks for currentStroke gets this record.
    // The next Changed or Ended record is built from it.
    currentStroke_ = record;
    // A listener may attach or detach others while it is told.
    for (const auto& listener : listeners()) listener->handleUserInteraction(*record, *this);
}

// Painting -------------------------------------------------------------------------------------

void QVCanvasBehavior::mvPainterWillBeginStroke(MVPainter& painter) {
    // The delegate and the listeners run arbitrary code below and may drop the last outside
    // reference; this one keeps the object alive until the method returns. The other callbacks
    // that take self do so for the same reason.
    auto self = shared_from_this();
    // Nothing is drawn before this call: the canvas is still as the last snapshot copied it.
    finishSnapshotCopy();
    auto delegate = this->delegate();
    // The brush must be in place before its model and random state are read below. With no
    // delegate, or no brush from it, the painter keeps the brush it has.
    if (delegate)
        if (auto brush = delegate->currentBrush()) painter.setBrush(std::move(brush));
    // From here on the canvas may hold more than one colour, so the next snapshot has to copy the
    // texture.
    setCanvasSolidColor(MVVector4::null());
    const auto& brush = painter.brush();
    // Model and random state are taken together, before the delegate, the bus and the listeners
    // hear of the stroke: a change they make to the brush, or a random number it draws, would
    // otherwise make the replay differ from what was painted.
    currentStrokeBrushModel_ = qv_currentModel(*brush);
    currentStrokeInitialRandomState_ = brush->randomState();
    if (delegate) delegate->canvasBehaviorStrokeStarted(*this);
    QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::CanvasStroke));
    sendToListeners(QVCanvasStroke::beginStrokeWithView(mvView_));
}

void QVCanvasBehavior::mvPainterDidPaintInRotatedRects(MVPainter&,
                                                       const std::vector<std::shared_ptr<MVRotatedRect>>& rects) {
    auto self = shared_from_this();
    if (auto delegate = this->delegate()) delegate->canvasBehaviorStrokeChangedRotatedRects(*this, rects);
    // Areas reported while no record is open, before a first stroke or after an Ended record,
    // reach the delegate but not the listeners.
    if (currentStroke_ && currentStroke_->state() != QVUserInteractionStateEnded)
        sendToListeners(QVCanvasStroke::continueStroke(*currentStroke_, rects));
}

void QVCanvasBehavior::mvPainterDidFinishStroke(MVPainter& painter, const std::shared_ptr<MVPainterStroke>& stroke) {
    auto self = shared_from_this();
    auto delegate = this->delegate();
    // An empty answer from the delegate and a missing delegate both lead to the general text
    // below.
    std::optional<std::string> action = delegate ? delegate->currentBrushDescription() : std::nullopt;
    if (!action) action = qv_localizedPlaybackText("Paint stroke");
    // The step pairs the finished stroke with the model and random state taken at its start. If
    // one of the three is missing the stroke cannot be replayed, so no step is made, but the end
    // of the stroke is still announced below.
    if (currentStrokeBrushModel_ && currentStrokeInitialRandomState_ && stroke) {
        auto step =
            QVCanvasStrokePlaybackStep::initWithBrushModel(currentStrokeBrushModel_, stroke, currentStrokeInitialRandomState_);
        step->setUndoDescription(qv_undoDescriptionForAction(action));
        step->setRedoDescription(qv_redoDescriptionForAction(action));
        step->setCost(kStrokeCost);
        // The push comes before the delegate, the bus and the listeners hear of the end, so
        // whoever reacts to it finds the step already handed to the engine.
        if (auto engine = playbackEngine())
            if (auto pushed = engine->pushStep(step, *this); !pushed)
                MVLogError("Could not push canvas stroke playback step: %s", pushed.error().description().c_str());
    }
    // The step holds the stroke; the painter's list of finished strokes need not grow.
    painter.clearStrokes();
    if (delegate) delegate->canvasBehaviorStrokeEnded(*this);
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::CanvasStroke));
    // The Ended record closes the stroke: a second finish without a new beginning sends nothing to
    // the listeners.
    if (currentStroke_ && currentStroke_->state() != QVUserInteractionStateEnded)
        sendToListeners(QVCanvasStroke::endStroke(*currentStroke_));
}

std::optional<pf::AffineTransform> QVCanvasBehavior::alternativeCoordinateSystemTransform() {
    auto delegate = this->delegate();
    auto rect = delegate ? delegate->canvasRectInContentCoordinates() : nullptr;
    // Without a rect the canvas is taken to span the whole content, and the fixed scale from
    // initWithCanvas applies.
    if (!rect) return contentToCanvasTransform_;
    const double width = canvasTexture_->size().width, height = canvasTexture_->size().height;
    // Three corner pairs determine an affine map, so v3 is not needed. For example, corners (100,
    // 50), (300, 50) and (300, 150) on a 400 by 200 canvas give a scale of 2 and a shift of (-200,
    // -100): (300, 150) goes to (400, 200).
    const cv::Point2f from[] = {cv::Point2f(float(rect->v0().x), float(rect->v0().y)),
                                cv::Point2f(float(rect->v1().x), float(rect->v1().y)),
                                cv::Point2f(float(rect->v2().x), float(rect->v2().y))};
    const cv::Point2f to[] = {cv::Point2f(0, 0), cv::Point2f(float(width), 0),
                              cv::Point2f(float(width), float(height))};
    cv::Mat m;
    m = cv::getAffineTransform(from, to);
    // OpenCV returns the matrix in doubles, and at<float> below reads raw elements without
    // converting, so the type must be changed first.
    m.convertTo(m, CV_32F);
    // The 2 by 3 matrix is read column by column: the images of the x and y axes first, then the
    // translation.
    return pf::AffineTransform{m.at<float>(0, 0), m.at<float>(1, 0), m.at<float>(0, 1),
                               m.at<float>(1, 1), m.at<float>(0, 2), m.at<float>(1, 2)};
}

std::optional<double> QVCanvasBehavior::alternativeZoomScale() {
    // A view zoom of 2, a factor of 2 and a delegate scale of 0.5 give 2.
    double scale = mvView_->zoomScale() * canvasToContentScalingFactor_;
    if (auto delegate = this->delegate())
        if (auto factor = delegate->canvasZoomScale(); factor && *factor != 0) scale *= *factor;
    return scale;
}

// Undo -----------------------------------------------------------------------------------------

void QVCanvasBehavior::finishSnapshotCopy() {
    // With no copy pending this does nothing, so a writer can call it without checking, and nested
    // calls, as from playStep into clearWithColor, do no harm.
    if (!snapshotCopy_) return;
    // Kept until the copy is made: a copy that fails here is made again by the next call.
    snapshotCopy_->finish();
    snapshotCopy_.reset();
}

std::shared_ptr<QVPlaybackSnapshot> QVCanvasBehavior::takeSnapshot() {
    // The colour alone describes the canvas, so no texture is copied, and a copy still pending
    // from an earlier snapshot can stay pending.
    if (!canvasSolidColor_.isNull()) return QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor(canvasSolidColor_);
    // At most one copy is out: the next write of the canvas has only that one to wait for.
    finishSnapshotCopy();
    // A canvas with a fill colour is copied by a clear, one with mipmap levels level by level.
    auto queue = canvasTexture_->fillColor().isNull() && canvasTexture_->maxMipmapLevel() == 0
                     ? MVGPUQueue::injectedQueueForCurrentSharegroup()
                     : nullptr;
    // Without a usable queue, or with a fill colour or mipmap levels, the copy is made here and
    // now; nothing is left pending, and the canvas may be written straight after the return.
    if (!queue) {
        auto copy = canvasTexture_->clone();
        // Copies do not carry the flag, and a stored snapshot keeps its alpha only with it.
        copy->setUsingAlphaChannel(canvasTexture_->usingAlphaChannel());
        return QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(std::move(copy));
    }
    // The GPU queue copies: this thread only takes pooled storage for the copy, if there is any,
    // and queues it. Without, the queue allocates the storage too, while the strokes are drawn.
    const cv::Size2d size = canvasTexture_->size();
    const MVGLPixelFormat format = canvasTexture_->pixelFormat();
    // Gives null when the pool has no storage to offer; the next line then makes a texture without
    // it.
    std::shared_ptr<MVTexture> target = MVGLTexture::makeWithPooledStorage(size, format, 0, false);
    if (!target) target = MVGLTexture::make(size, format, false);
    target->setUsingAlphaChannel(canvasTexture_->usingAlphaChannel());
    target->setGenerationID(canvasTexture_->generationID());
    // The behaviour and the snapshot share this object. finishSnapshotCopy drops only the
    // behaviour's reference, so the snapshot can still reach its texture afterwards.
    snapshotCopy_ = QVCanvasSnapshotCopy::start(canvasTexture_, std::move(target), *queue);
    return QVCanvasTextureCopyPlaybackSnapshot::initWithCopy(snapshotCopy_);
}

void QVCanvasBehavior::restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) {
    auto self = shared_from_this();
    // No snapshot means going back to the very start, whose look only the delegate knows. This
    // returns before the finish below; a reset made through clearWithColor does its own.
    if (!snapshot) {
        if (auto delegate = this->delegate()) delegate->canvasBehaviorResetToInitialState(*this);
        return;
    }
    // The pending copy may belong to the very snapshot being restored, or to another one that
    // still needs the present pixels, so it is completed before the canvas is overwritten.
    finishSnapshotCopy();
    if (auto copy = std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>(snapshot)) {
        // Copies into the existing texture instead of replacing it, because the painter was made
        // with that texture and goes on painting into it.
        copy->texture()->cloneTo(canvasTexture_);
        // A texture snapshot says nothing about being one colour, so the canvas counts as mixed.
        setCanvasSolidColor(MVVector4::null());
        return;
    }
    if (auto solid = std::dynamic_pointer_cast<QVCanvasSolidColorPlaybackSnapshot>(snapshot)) {
        clearWithColor(solid->solidColor(), false);
        return;
    }
    MVAssert(false, "Invalid snapshot class: %s", snapshot->objectClass().name().c_str());
}

pf::Result<std::shared_ptr<MVBrush>> QVCanvasBehavior::replayBrushForStep(const QVCanvasStrokePlaybackStep& step) {
    auto delegate = this->delegate();
    if (!delegate) return pf::Error(QVErrorDomain, QVErrorCodeUnknownFailure, "The canvas has no delegate to build brushes");
    // The stroke is checked before the delegate is asked, so one that cannot be painted costs no
    // brush.
    if (auto geometry = step.painterStroke()->validateGeometry(); !geometry) return geometry.error();
    // The model comes from stored data: the delegate checks it and answers an error for one it refuses.
    pf::Result<std::shared_ptr<MVBrush>> built = delegate->brushWithModel(step.brushModel());
    if (!built) return built.error();
    // A result may succeed and still hold a null pointer; it is turned into an error here so that
    // callers can use the brush without a test.
    if (!*built) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "No brush was built from the recorded brush model");
    // Comes last, on the finished brush: it puts the generators back to where they stood when the
    // stroke began, so they give the same numbers again.
    if (auto restored = (*built)->setRandomState(*step.brushRandomState()); !restored) return restored.error();
    return built;
}

// Checks a stroke by really building its brush, then keeps that brush for playStep, which saves a
// second build. The canvas and the painter are not touched, so a failure leaves both as they were.
pf::Status QVCanvasBehavior::verifyStep(const std::shared_ptr<QVPlaybackStep>& step) {
    std::erase_if(preparedBrushes_, [](const auto& entry) { return entry.first.expired(); });
    if (auto stroke = std::dynamic_pointer_cast<QVCanvasStrokePlaybackStep>(step)) {
        auto brush = replayBrushForStep(*stroke);
        if (!brush) return brush.error();
        // The step is held weakly: an entry whose step is gone is dropped at the next check, and a
        // waiting brush does not keep a discarded step alive.
        preparedBrushes_.emplace_back(stroke, std::move(brush).value());
        return {};
    }
    // A clear step carries just a colour, so there is nothing in it to build or refuse.
    if (std::dynamic_pointer_cast<QVCanvasClearPlaybackStep>(step)) return {};
    auto delegate = this->delegate();
    // For other steps, a null one included, only the delegate's readiness is checked, not the
    // step's content. This is the same condition playStep asserts.
    if (!delegate || !delegate->handlesCustomSteps())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "Delegate does not implement method to handle custom step: " +
                                                            (step ? step->objectClass().name() : std::string("none")));
    return {};
}

void QVCanvasBehavior::playStep(const std::shared_ptr<QVPlaybackStep>& step) {
    auto self = shared_from_this();
    // Done once for all kinds of step, since a custom step played by the delegate may write the
    // canvas as well.
    finishSnapshotCopy();
    if (auto stroke = std::dynamic_pointer_cast<QVCanvasStrokePlaybackStep>(step)) {
        setCanvasSolidColor(MVVector4::null());
        std::shared_ptr<MVBrush> brush;
        const auto prepared = std::find_if(preparedBrushes_.begin(), preparedBrushes_.end(),
                                           [&](const auto& entry) { return entry.first.lock() == stroke; });
        if (prepared != preparedBrushes_.end()) {
            brush = std::move(prepared->second);
            // A prepared brush serves one replay. Painting can move its random state on, so a
            // later replay of the same step needs a brush with the state put back.
            preparedBrushes_.erase(prepared);
        } else if (auto built = replayBrushForStep(*stroke)) {
            // Reached when the step was not checked beforehand or its prepared brush is already
            // used up.
            brush = std::move(built).value();
        } else {
            MVLogError("Could not replay canvas stroke: %s", built.error().description().c_str());
            // The solid colour is already null here although the canvas is unchanged; the effect
            // is that the next snapshot copies the texture instead of storing a colour.
            return;
        }
        // The replay brush stays in the painter afterwards; the next live stroke swaps in the
        // delegate's current brush when it begins.
        painter_->setBrush(std::move(brush));
        if (auto painted = painter_->paintStroke(stroke->painterStroke()); !painted)
            MVLogError("Could not replay canvas stroke: %s", painted.error().description().c_str());
        return;
    }
    if (auto clear = std::dynamic_pointer_cast<QVCanvasClearPlaybackStep>(step)) {
        clearWithColor(clear->clearColor(), false);
        return;
    }
    auto delegate = this->delegate();
    MVAssert(delegate && delegate->handlesCustomSteps(), "Delegate does not implement method to handle custom step: %s",
             step ? step->objectClass().name().c_str() : "none");
    delegate->playCustomStep(step);
}

void QVCanvasBehavior::pushCustomStep(const std::shared_ptr<QVPlaybackStep>& step) {
    // The engine is held weakly and may be gone, in which case the step is dropped without a log
    // entry.
    if (auto engine = playbackEngine())
        if (auto pushed = engine->pushStep(step, *this); !pushed)
            MVLogError("Could not push custom canvas playback step: %s", pushed.error().description().c_str());
}
