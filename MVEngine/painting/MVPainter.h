#pragma once

#include <memory>
#include <opencv2/core/types.hpp>
#include <optional>
#include <vector>

#include "MVEngine/painting/MVPaintedRegion.h"
#include "MVEngine/painting/MVTouchCollector.h"
#include "MVKit/MVVector.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/runtime/Object.h"

class MVBrush;
class MVFbo;
class MVPainter;
class MVPainterPoint;
class MVPainterStroke;
class MVPolynomialInterpolantFactory;
class MVRectDrawer;
class MVRotatedRect;
class MVSlidingWindowFilter;
class MVTexture;

// What the owner of a painter learns about touch strokes (replays send nothing), and how it may
// change the coordinates of touch points. Only the first member is required.
class MVPainterDelegate {
public:
    virtual ~MVPainterDelegate() = default;
    // The dabs just drawn, normalised to the framebuffer's size: the parts of the canvas that changed.
    virtual void mvPainterDidPaintInRotatedRects(MVPainter& painter,
                                                 const std::vector<std::shared_ptr<MVRotatedRect>>& rects) = 0;
    // Before the stroke exists and before the brush hears of it: the owner may still replace the
    // brush and take its random state, so that the stroke can be replayed.
    virtual void mvPainterWillBeginStroke(MVPainter&) {}
    virtual void mvPainterDidFinishStroke(MVPainter&, const std::shared_ptr<MVPainterStroke>&) {}
    // Applied to the content position of every touch point, when given.
    virtual std::optional<pf::AffineTransform> alternativeCoordinateSystemTransform() { return std::nullopt; }
    // Replaces the zoom scale of every touch point, when given.
    virtual std::optional<double> alternativeZoomScale() { return std::nullopt; }
};

// Paints strokes with a brush onto a canvas texture: the user's strokes as they grow, from the
// touches of a canvas view (touchDelegateForMVView), and recorded strokes in one go (paintStroke).
// In mode 0 the brush paints into a stroke texture of the canvas's size that is merged onto the
// canvas when a stroke ends, so the canvas sees a stroke only as a whole; in any other mode the
// brush paints straight into the canvas and the stroke texture is a 1×1 placeholder.
//
// A recorded stroke holds neither brush nor random state: it replays to the same pixels when the
// brush is the same and its random state is set back to the one taken when the stroke began
// (mvPainterWillBeginStroke is the moment), over the same canvas content.
//
// Every brush draws its dabs in a render state of its own (premultiplied paint laid over, or erase
// amounts taken away), and the mode-0 merge draws the stroke texture over the canvas with
// premultiplied source-over: whatever GL state the owner holds plays no part.
//
// Made, used and destroyed with the GL context current that owns the canvas texture; no lock.
class MVPainter : public pf::Object, public MVTouchCollectorDelegate {
public:
    // Mode 0 paints through a separate stroke texture; any other mode paints directly.
    static std::shared_ptr<MVPainter> painterWithMode(unsigned mode, const std::shared_ptr<MVTexture>& canvasTexture);
    // For derived painters, whose construction steps run once the object exists.
    template <class T, class... Arguments>
    static std::shared_ptr<T> make(Arguments&&... arguments) {
        std::shared_ptr<T> painter(new T(std::forward<Arguments>(arguments)...));
        painter->setUp();
        return painter;
    }
    ~MVPainter() override;

    // Paints the stroke's items again with the current brush as it stands (its settings and
    // random state are the caller's to set), then merges in mode 0. Nothing is recorded or told.
    // A stroke whose geometry cannot be painted (MVPainterStroke::validateGeometry) is refused
    // with its error before anything is drawn.
    pf::Status paintStroke(const std::shared_ptr<MVPainterStroke>& stroke);
    // Fills the canvas with the colour and forgets the finished strokes.
    void clearWithColor(MVVector4 color);
    // Forgets the finished strokes; the pixels stay.
    void clearStrokes() { mutableStrokes_.clear(); }
    // Finished touch strokes, oldest first, cancelled ones included.
    std::vector<std::shared_ptr<MVPainterStroke>> strokes() const { return mutableStrokes_; }
    std::shared_ptr<MVPainterStroke> lastStroke() const;

    // Where the brush draws: the canvas's framebuffer in a direct mode, the stroke's in mode 0.
    const std::shared_ptr<MVFbo>& fboForPainting() const;
    // Mode 0: draws the stroke texture onto the canvas and clears it, both only within the union
    // of the rects painted since the last merge (the rest of the stroke texture is transparent),
    // each pixel of it once.
    void mergeStrokeCanvasWithPainterCanvasIfNecessary();
    // Mode 0: the part of the stroke texture painted since the last merge: each dab's box and a
    // pixel around it, grown to whole cells of kDirtyCell pixels; empty when nothing was. A dab
    // whose brush gives it a reach (MVBrush::reachOfDabWithSize) of kDiscCells cells or more
    // takes, of its box, only the rows of cells as wide as its disc there.
    const MVPaintedRegion& strokeDirtyRegion() const { return strokeDirtyRegion_; }
    static constexpr double kDirtyCell = 16;
    static constexpr double kDiscCells = 4;
    // Its bounding rect.
    cv::Rect2d strokeDirtyRect() const { return cv::Rect2d(strokeDirtyRegion_.boundingRect()); }

    bool airbrush() const { return airbrush_; }
    void setAirbrush(bool airbrush) { airbrush_ = airbrush; }
    unsigned mode() const { return mode_; }
    const std::shared_ptr<MVTexture>& canvasTexture() const { return canvasTexture_; }
    const std::shared_ptr<MVTexture>& strokeTexture() const { return strokeTexture_; }
    const std::shared_ptr<MVBrush>& brush() const { return brush_; }
    void setBrush(std::shared_ptr<MVBrush> brush) { brush_ = std::move(brush); }
    const std::shared_ptr<MVPolynomialInterpolantFactory>& splineFactory() const { return splineFactory_; }
    void setSplineFactory(std::shared_ptr<MVPolynomialInterpolantFactory> factory) {
        splineFactory_ = std::move(factory);
    }
    const std::shared_ptr<MVFbo>& canvasFbo() const { return canvasFbo_; }
    const std::shared_ptr<MVFbo>& strokeFbo() const { return strokeFbo_; }
    const std::shared_ptr<MVRectDrawer>& strokeDrawer() const { return strokeDrawer_; }

    // Touches -------------------------------------------------------------------------------------

    // The collector to hand a canvas view as its touch delegate; made on first call, then kept.
    std::shared_ptr<MVTouchCollector> touchDelegateForMVView();
    std::shared_ptr<MVPainterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MVPainterDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<MVPainterStroke>& currentStroke() const { return currentStroke_; }
    const std::shared_ptr<MVPainterPoint>& lastDrawnPoint() const { return lastDrawnPoint_; }
    const std::shared_ptr<MVSlidingWindowFilter>& touchRadiusFilter() const { return touchRadiusFilter_; }

    // The collector's reports; out of order they raise and change nothing.
    void mvTouchCollectorStartedStrokeAt(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) override;
    void mvTouchCollectorCollectedStrokeTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) override;
    void mvTouchCollectorCollectedTimerTouch(MVTouchCollector&, const std::shared_ptr<MVPainterPoint>& point) override;
    void mvTouchCollectorFinishedStroke(MVTouchCollector&, bool cancelled) override;

    // A copy of the point in the painter's coordinates: the delegate's transform and zoom scale
    // applied, the touch radius smoothed over the stroke.
    std::shared_ptr<MVPainterPoint> pointForTargetCoordinateSystem(const MVPainterPoint& point);
    // These take points already mapped.
    void startStrokeAt(const std::shared_ptr<MVPainterPoint>& point);
    void drawSinglePoint(std::shared_ptr<MVPainterPoint> point);
    void endStroke();

    // The touch-radius kernel: 11 weights of half a Gaussian (σ = 5 samples), newest last, summing to 1.
    static std::vector<double> touchRadiusKernel();

protected:
    MVPainter(unsigned mode, std::shared_ptr<MVTexture> canvasTexture);
    // Construction, each step replaceable: stroke texture, stroke drawer, framebuffers, brush and
    // spline factory, in this order.
    void setUp();
    virtual std::shared_ptr<MVTexture> createStrokeTexture();
    virtual std::shared_ptr<MVRectDrawer> createStrokeDrawer();
    virtual void createFbos();
    virtual void createDefaultConfiguration();
    virtual std::shared_ptr<MVBrush> createDefaultBrush();
    virtual std::shared_ptr<MVPolynomialInterpolantFactory> createDefaultSplineFactory();
    // The collector's stroke filter: 0.3 s OR 5 screen points since the last accepted point.
    virtual std::shared_ptr<MVTouchCollector> createTouchCollector();
    virtual std::shared_ptr<MVTouchCollectorFilter> createDefaultTouchCollectorFilter();
    void createTouchRadiusFilterIfNeeded();

private:
    void reportPaintedRects(const std::vector<std::shared_ptr<MVRotatedRect>>& rects);
    // Adds the rects (normalised to the framebuffer's size) to the stroke texture's dirty region.
    void notePaintedRects(const std::vector<std::shared_ptr<MVRotatedRect>>& rects);
    // Adds the cells of the box (whole cells, in pixels) the disc touches.
    void noteDiscRows(const cv::Rect& box, cv::Point2d centre, double reach);

    bool airbrush_ = false;
    unsigned mode_;
    std::shared_ptr<MVTexture> canvasTexture_;
    std::shared_ptr<MVTexture> strokeTexture_;
    std::shared_ptr<MVBrush> brush_;
    std::shared_ptr<MVPolynomialInterpolantFactory> splineFactory_;
    std::shared_ptr<MVFbo> canvasFbo_;
    std::shared_ptr<MVFbo> strokeFbo_;
    std::shared_ptr<MVRectDrawer> strokeDrawer_;
    std::vector<std::shared_ptr<MVPainterStroke>> mutableStrokes_;
    MVPaintedRegion strokeDirtyRegion_;

    std::shared_ptr<MVPainterStroke> currentStroke_;
    std::shared_ptr<MVPainterPoint> lastDrawnPoint_;
    std::shared_ptr<MVTouchCollector> touchCollector_;
    std::shared_ptr<MVSlidingWindowFilter> touchRadiusFilter_;
    std::weak_ptr<MVPainterDelegate> delegate_;
};
