#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/feature/screen/objects/QVObjectSnapIndicationView.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/render/ShapeLayer.h"

class MVView;
class QVSnapModule;
class QVPointToLineSnapModule;
class QVCompoundPointToLineSnapModule;

// The canvas geometry the snap marks are drawn over: the content size and the visible content
// rectangle in content pixels, and the conversion of a content point to a point of the view the
// marks lie in.
class MVViewCoordinateSystemInfoProvider {
public:
    virtual ~MVViewCoordinateSystemInfoProvider() = default;
    virtual pf::Size contentSize() const = 0;
    virtual pf::Rect visibleContentRect() const = 0;
    virtual pf::Point convertPointFromContentToView(pf::Point point) const = 0;
};

// The geometry of a canvas view, which it holds weakly (the overlay keeps the adapter, never the
// canvas); a canvas that has gone has no size.
std::shared_ptr<MVViewCoordinateSystemInfoProvider> qv_coordinateSystemInfoOfMVView(const std::shared_ptr<MVView>& view);

// The snap indication view of the object interaction subsystem: while a dragged object is held on
// a snap line it marks the line with two 22-point ticks where the line enters and leaves the
// visible content, and where both lines of a compound hold, an 11-point cross at their crossing.
// It draws what the snapper chain tells it: a module is shown from its snap to its release. Only
// point-to-line modules and their compounds are drawn (others are ignored), and a compound only
// while all its lines hold. The marks are shape layers of the view's own layer (white at alpha
// 0.7, line width 1, a faint black shadow), shown and hidden without animation and computed for
// the canvas geometry when they are added or refreshed. Touches pass through to the canvas.
// Broken preconditions (no provider, a module given twice, a missing module) are parameter
// assertions. Main thread only.
class QVObjectSnapIndicationOverlay : public QVObjectSnapIndicationView {
public:
    // The provider must be given (parameter assertion); it is kept (over a canvas, an adapter that
    // holds the canvas weakly).
    QVObjectSnapIndicationOverlay(const pf::Rect& frame,
                                  const std::shared_ptr<MVViewCoordinateSystemInfoProvider>& provider);
    static std::shared_ptr<QVObjectSnapIndicationOverlay> make(
        const pf::Rect& frame, const std::shared_ptr<MVViewCoordinateSystemInfoProvider>& provider);

    void addSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) override;
    void removeSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) override;
    void removeAllSnapModules() override;
    void refreshSnapIndicatorVisualization() override;

    bool supportsSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) const;
    bool requiresSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) const;

    const std::vector<std::shared_ptr<QVSnapModule>>& snapModules() const { return snapModules_; }
    // One per module, at the same index.
    const std::vector<std::shared_ptr<pf::ShapeLayer>>& shapeLayers() const { return shapeLayers_; }

    // The visible content clipped to the content, in content pixels, and its corners from the
    // top-left corner clockwise.
    pf::Rect visibleContentRect() const;
    std::vector<pf::Point> visibleContentRectPolyLine() const;
    // Where the segment between two content points crosses the edges of the visible content, as
    // view points in edge order: exactly two, or none (a segment that misses the visible content,
    // ends inside it or runs through one of its corners).
    std::vector<pf::Point> pointsForPoint(pf::Point point, pf::Point secondPoint) const;
    // The mark of a module (ticks for a line, a cross for a compound), none when it does not show.
    std::optional<pf::Path> pathForSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) const;

private:
    void createAndAddShapeLayerForSnapModule(const std::shared_ptr<QVSnapModule>& snapModule);
    std::optional<pf::Path> pathForPointToLineSnapModule(const QVPointToLineSnapModule& module) const;
    std::optional<pf::Path> pathForCompoundPointToLineSnapModule(const QVCompoundPointToLineSnapModule& module) const;
    static void setVisualPropertiesOfShapeLayer(pf::ShapeLayer& layer);

    std::shared_ptr<MVViewCoordinateSystemInfoProvider> provider_;
    std::vector<std::shared_ptr<QVSnapModule>> snapModules_;
    std::vector<std::shared_ptr<pf::ShapeLayer>> shapeLayers_;
};
