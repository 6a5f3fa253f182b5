/*
 * Works out where an object should be placed on the canvas and how large it should be. The region
 * methods pass fixed margins to the first rectWithAspectRatio, which turns the aspect ratio into a
 * single margin; the second fits a rectangle of that ratio into the visible content, shrinks it by
 * the margin and centres it. Two further methods scale quads between highlighting and render size
 * by a factor and its reciprocal.
 */
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVQuad.h"

QVObjectInsertionRegionProvider::QVObjectInsertionRegionProvider(
    const std::shared_ptr<MVViewContentDimensionProvider>& provider)
    : provider_(provider) {
    MVParameterAssert(provider, "The content dimension provider must not be null");
}

std::shared_ptr<QVObjectInsertionRegionProvider> QVObjectInsertionRegionProvider::make(
    const std::shared_ptr<MVViewContentDimensionProvider>& provider) {
    return std::make_shared<QVObjectInsertionRegionProvider>(provider);
}

pf::Rect QVObjectInsertionRegionProvider::recommendedInsertionRegionForVGObjectOfType(QVVGObjectType type,
                                                                                     double aspectRatio) const {
    // Shapes are fitted into a square on the shorter side of the region: in a 400 by 200 region a
    // shape of ratio 2 is 200 wide before margins, where another object would be 400.
    const bool shape = type.value() == QVVGObjectTypeShape || type.value() == QVVGObjectTypeMutableShape;
    return rectWithAspectRatio(aspectRatio, kObjectMinMargin, kObjectMaxMargin, kMaxAspectRatioDeviation, shape);
}

pf::Rect QVObjectInsertionRegionProvider::recommendedInsertionRegionForImageWithAspectRatio(double aspectRatio) const {
    return rectWithAspectRatio(aspectRatio, kObjectMinMargin, kObjectMaxMargin, kMaxAspectRatioDeviation, false);
}

std::shared_ptr<MVQuad> QVObjectInsertionRegionProvider::recommendedRenderQuadForHighlightingQuad(
    const std::shared_ptr<const MVQuad>& quad) const {
    MVParameterAssert(quad, "The quad must not be null");
    return quad->copyWithScaling(highlightingQuadToRenderQuadConversionFactor());
}

std::shared_ptr<MVQuad> QVObjectInsertionRegionProvider::recommendedHighlightingQuadForRenderQuad(
    const std::shared_ptr<const MVQuad>& quad) const {
    MVParameterAssert(quad, "The quad must not be null");
    return quad->copyWithScaling(1 / highlightingQuadToRenderQuadConversionFactor());
}

pf::Rect QVObjectInsertionRegionProvider::rectWithAspectRatio(double aspectRatio, double minMargin, double maxMargin,
                                                              double maxAspectRatioDeviation, bool useSquare) const {
    MVParameterAssert(aspectRatio > 0 && std::isfinite(aspectRatio), "The aspect ratio must be positive");
    MVParameterAssert(minMargin >= 0 && minMargin <= kMaxMargin, "minMargin in [0, kMaxMargin]");
    MVParameterAssert(maxMargin >= 0 && maxMargin <= kMaxMargin, "maxMargin in [0, kMaxMargin]");
    MVParameterAssert(minMargin <= maxMargin, "minMargin <= maxMargin");
    MVParameterAssert(maxAspectRatioDeviation >= 1, "maxAspectRatioDeviation >= 1");
    double margin;
    // The weight formula below would divide zero by zero for a deviation of 1, so that case is
    // handled apart.
    if (maxAspectRatioDeviation == 1) {
        MVParameterAssert(minMargin == maxMargin, "Equal margins when no deviation is allowed");
        margin = (minMargin + maxMargin) * 0.5;
    } else {
        const double d = maxAspectRatioDeviation;
        const double t = std::clamp(aspectRatio, 1 / d, d);
        // The weight is 0 for a square and 1 at the deviation limit on either side, so elongated
        // objects get minMargin and square ones maxMargin. With d = 2, ratios 1.5 and 0.75 both
        // give 0.5, and margins of 0.1 and 0.2 then blend to 0.15.
        const double w = t < 1 ? (1 - t) / (1 - 1 / d) : (t - 1) / (d - 1);
        margin = std::clamp(w * minMargin + (1 - w) * maxMargin, 0.0, kMaxMargin);
    }
    return rectWithAspectRatio(aspectRatio, margin, useSquare);
}

pf::Rect QVObjectInsertionRegionProvider::rectWithAspectRatio(double aspectRatio, double margin, bool useSquare) const {
    MVParameterAssert(aspectRatio > 0 && std::isfinite(aspectRatio), "The aspect ratio must be positive");
    MVParameterAssert(margin >= 0 && margin <= kMaxMargin, "margin in [0, kMaxMargin]");
    auto provider = provider_.lock();
    // The provider is held weakly; once it is gone the result is a default rectangle.
    if (!provider) return pf::Rect{};
    const cv::Size2d content = provider->contentSize();
    const cv::Rect2d whole(0, 0, content.width, content.height);
    cv::Rect2d region = provider->visibleContentRect() & whole;
    // A canvas panned off its content shows none of it: place the object on the whole content.
    if (region.width <= 0 || region.height <= 0) region = whole;
    const double boxWidth = useSquare ? std::min(region.width, region.height) : region.width;
    const double boxHeight = useSquare ? boxWidth : region.height;
    const double h = std::min(boxWidth / aspectRatio, boxHeight);
    const double w = h * aspectRatio;
    const double s = 1 - 2 * margin;
    // The margin is a fraction taken off each side, and the centre is the region's even when the
    // box is a square. Ratio 1 and margin 0.1 in a 400 by 200 region at the origin give 160 by 160
    // at (120, 20).
    return pf::Rect::make(region.x + region.width * 0.5 - s * w * 0.5, region.y + region.height * 0.5 - s * h * 0.5,
                          s * w, s * h);
}
