#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <opencv2/core/types.hpp>

#include "MVEngine/gpu/MVShaderHolder.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVRect.h"
#include "MVKit/MVVector.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"

class MVRectDrawer;
class MVRotatedRect;
class MVShapeDrawer;
class MVTexture;

// sourceTexture: the handle image (premultiplied). tint: the RGB the white of the image becomes.
// opacity: multiplies the whole handle, colour and alpha, before premultiplied source-over.
MV_SHADER_HOLDER(QVCropDrawerHandlesFsh, sourceTexture, tint, opacity);

// A rectangle as its minimum x, minimum y, maximum x and maximum y.
struct QVCropDrawerRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The standardised rectangle: a negative width or height gives the same corners.
    static QVCropDrawerRect fromRect(const MVRect& rect);
    bool operator==(const QVCropDrawerRect&) const = default;
};

// Draws the crop overlay straight into the canvas framebuffer: the inner lines of a grid of
// `gridRows` × `gridColumns` cells (2 pixels wide with a 1-pixel shadow, no outline) over a
// rectangle, and the four corner handles of the image "CropOverlayHandle", lying inside the
// rectangle's corners (the image as it is at the top-left, turned by quarter turns for the others).
// Rectangles are given in content coordinates with the content-to-framebuffer transform; every
// point is mapped and rounded to whole pixels, halves away from zero.
//
// `gridOpacity` and `handlesOpacity` are the alphas of the two colours; the lines keep a stroke
// alpha of 1 and take the grid's opacity as the drawer's. Both draws preserve the GL state around
// them and clear nothing. Main thread, with the canvas's context current.
class QVCropDrawer : public pf::Object {
    PF_CLASS(QVCropDrawer, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS

public:
    QVCropDrawer();
    ~QVCropDrawer() override;

    PF_BOUNDED_PROPERTY(std::uint64_t, gridRows, GridRows, std::uint64_t(1), std::uint64_t(10), std::uint64_t(3))
    PF_BOUNDED_PROPERTY(std::uint64_t, gridColumns, GridColumns, std::uint64_t(1), std::uint64_t(10),
                        std::uint64_t(3))
    PF_BOUNDED_PROPERTY(MVVector4, gridColor, GridColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 1, 1, 1}))
    PF_BOUNDED_PROPERTY(MVVector4, gridShadowColor, GridShadowColor, (MVVector4{0, 0, 0, 0}),
                        (MVVector4{1, 1, 1, 1}), (MVVector4{0, 0, 0, 0.25f}))
    PF_BOUNDED_PROPERTY(MVVector4, handlesColor, HandlesColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 1, 1, 1}))

    double gridOpacity() const { return gridColor().w; }
    // Replaces only the alpha of `gridColor`.
    void setGridOpacity(double opacity);
    double handlesOpacity() const { return handlesColor().w; }
    // Replaces only the alpha of `handlesColor`.
    void setHandlesOpacity(double opacity);

    void drawGridForCropRectangle(const MVRect& rect, cv::Size2d framebufferSize, const pf::AffineTransform& transform);
    void drawHandlesForCropRectangle(const MVRect& rect, cv::Size2d framebufferSize,
                                     const pf::AffineTransform& transform);

    // ---- Steps ----
    // A content point in framebuffer pixels, rounded per coordinate (halves away from zero).
    static pf::Point mapPoint(pf::Point point, const pf::AffineTransform& transform);
    // The grid's segments (start, end) in framebuffer pixels: the inner columns, then the rows.
    std::vector<std::array<pf::Point, 2>> gridSegmentsForCropRectangle(const QVCropDrawerRect& rect,
                                                                       const pf::AffineTransform& transform) const;
    // Rebuilds the shape drawer's one path from the segments above.
    void addGridForCropRectangle(const QVCropDrawerRect& rect, const pf::AffineTransform& transform);
    // Top-left, top-right, bottom-left, bottom-right.
    std::vector<std::shared_ptr<MVRotatedRect>> handleTargetRectsForCropRectangle(
        const QVCropDrawerRect& rect, const pf::AffineTransform& transform) const;
    std::vector<std::shared_ptr<MVRotatedRect>> handleSourceRects() const;
    // The offset of a line of the current width from pixel centres: the fractional part of half the
    // line width.
    pf::Point translationForCurrentLineRadius() const;

    const std::shared_ptr<MVShapeDrawer>& shapeDrawer() const { return shapeDrawer_; }
    // None when the handle picture could not be read: the rectangle is drawn without handles.
    const std::shared_ptr<MVTexture>& handleTexture() const { return handleTexture_; }
    const std::shared_ptr<MVRectDrawer>& handlesDrawer() const { return handlesDrawer_; }

    static constexpr double kLineWidth = 2;
    static constexpr double kShadowWidth = 1;

private:
    std::shared_ptr<MVShapeDrawer> shapeDrawer_;
    std::shared_ptr<MVTexture> handleTexture_;
    std::shared_ptr<MVRectDrawer> handlesDrawer_;
};
