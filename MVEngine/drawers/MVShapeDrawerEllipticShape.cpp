/*
 * Builds the vertices of an ellipse around the local origin and reuses them from draw to draw.
 * Each draw compares the current parameters with the copy kept from the last build; if they
 * differ, both vertex lists are emptied, one of the two builders refills them and the buffer is
 * updated before drawing. The filled flag picks the builder and also goes to the fragment program,
 * because the two builders give the offsets and line bounds different meanings.
 */
#include "MVEngine/drawers/MVShapeDrawerEllipticShape.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/drawers/MVCommonDrawableShapeVsh.h"
#include "MVEngine/drawers/MVShapeDrawerEllipticShapeFsh.h"
#include "MVEngine/drawers/MVShapeDrawerParams.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVRotatedRect.h"

std::shared_ptr<MVShapeDrawerEllipticShape> MVShapeDrawerEllipticShape::shapeWithRotatedRect(
    const std::shared_ptr<const MVRotatedRect>& rotatedRect, bool filled,
    const std::shared_ptr<MVShapeDrawerParams>& params) {
    MVParameterAssert(rotatedRect);
    auto shape = make<MVShapeDrawerEllipticShape>(params);
    shape->filled_ = filled;
    shape->size_ = rotatedRect->rect().size;
    shape->setTranslation(rotatedRect->center());
    shape->setRotationAngle(rotatedRect->angle());
    return shape;
}

std::shared_ptr<MVProgram> MVShapeDrawerEllipticShape::createProgram() {
    return MVProgram::programWithSources(MVCommonDrawableShapeVsh::source(), MVShapeDrawerEllipticShapeFsh::source());
}

void MVShapeDrawerEllipticShape::updateVertices() {
    if (filled_)
        updateVerticesForFilledEllipse();
    else
        updateVerticesForNonFilledEllipse();
}

void MVShapeDrawerEllipticShape::updateVerticesForFilledEllipse() {
    // The quad reaches half a unit past the shadow on each side. With w = 10 and s = 2, halfW is
    // (10 + 4 + 1) / 2 = 7.5, which is 5 of ellipse, 2 of shadow and 0.5 of margin.
    const auto w = static_cast<float>(size_.width), h = static_cast<float>(size_.height);
    const auto s = static_cast<float>(params()->shadowWidth());
    const float halfW = (w + 2 * s + 1) / 2, halfH = (h + 2 * s + 1) / 2;
    const MVVector2 corners[4] = {{-halfW, -halfH}, {halfW, -halfH}, {-halfW, halfH}, {halfW, halfH}};
    MVCommonDrawableShapeSegment segment;
    for (std::size_t i = 0; i < 4; ++i)
        segment[i] = {corners[i],
                      corners[i],
                      {w / 2, h / 2, 0, 0},
                      {s + 1, 0, 0, 0},
                      params()->fillColor(),
                      params()->shadowColor()};
    MVAddSegment(segment, &strokeVertices(), &shadowVertices());
}

void MVShapeDrawerEllipticShape::updateVerticesForNonFilledEllipse() {
    const double w = size_.width, h = size_.height;
    const auto r = static_cast<float>(params()->lineRadius());
    const auto s = static_cast<float>(params()->shadowWidth());
    // The lower bound keeps theta finite for an empty size. A larger diameter of 20 gives n =
    // 125.66, so 126 quads of 0.05 radians each; rounding the count up lets the last quad run
    // slightly past the full turn instead of leaving a gap.
    const double n = std::min(std::max(2 * M_PI * std::max(w, h), 1.0), 1000.0);
    const float b = r + 1 + s;
    const auto theta = static_cast<float>(2 * M_PI / n);
    const auto count = static_cast<int>(std::ceil(n));
    for (int k = 0; k < count; ++k) {
        // Both angles are computed from the index, not accumulated, so the end edge of quad k has
        // exactly the coordinates of the start edge of quad k + 1.
        const float a0 = theta * static_cast<float>(k), a1 = theta * static_cast<float>(k + 1);
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        const MVVector2 positions[4] = {{static_cast<float>((w / 2 - b) * c0), static_cast<float>((h / 2 - b) * s0)},
                                        {static_cast<float>((w / 2 + b) * c0), static_cast<float>((h / 2 + b) * s0)},
                                        {static_cast<float>((w / 2 - b) * c1), static_cast<float>((h / 2 - b) * s1)},
                                        {static_cast<float>((w / 2 + b) * c1), static_cast<float>((h / 2 + b) * s1)}};
        // Only the second component varies, from -b on the inner edge to b on the outer one, so it
        // is 0 on the ellipse itself.
        const MVVector2 offsets[4] = {{0, -b}, {0, b}, {0, -b}, {0, b}};
        MVCommonDrawableShapeSegment segment;
        for (std::size_t i = 0; i < 4; ++i)
            segment[i] = {positions[i],           offsets[i], {1, r, 1, r}, {b, b, b, b}, params()->strokeColor(),
                          params()->shadowColor()};
        MVAddSegment(segment, &strokeVertices(), &shadowVertices());
    }
}

void MVShapeDrawerEllipticShape::drawWithClockwiseFrontFacingPolygons(bool clockwise) {
    // There is no copy before the first draw, which forces a build. Size and fill flag are not
    // compared, as only the factory sets them; code that changes either later must also reset the
    // copy.
    if (!paramsForExistingVertices_ || !params()->isEqual(*paramsForExistingVertices_)) {
        strokeVertices().clear();
        shadowVertices().clear();
        updateVertices();
        updateBuffer();
        // A copy is needed here: holding the live object would compare it with itself and hide
        // later changes.
        paramsForExistingVertices_ = params()->copy();
    }
    drawBuffer(clockwise);
}

void MVShapeDrawerEllipticShape::setUniforms() {
    MVCommonDrawableShape::setUniforms();
    program()->setObjectForKeyedSubscript(pf::Value(filled_), MVShapeDrawerEllipticShapeFsh::filled());
}
