/*
 * Copies and compares the five drawing values one by one. A new value must be added to both
 * methods: MVShapeDrawerEllipticShape keeps old vertices if isEqual() misses it, and can rebuild
 * at every draw if only copy() does.
 */
#include "MVEngine/drawers/MVShapeDrawerParams.h"

std::shared_ptr<MVShapeDrawerParams> MVShapeDrawerParams::copy() const {
    auto copy = std::make_shared<MVShapeDrawerParams>();
    copy->setLineWidth(lineWidth());
    copy->setShadowWidth(shadowWidth());
    copy->setFillColor(fillColor());
    copy->setStrokeColor(strokeColor());
    copy->setShadowColor(shadowColor());
    return copy;
}

bool MVShapeDrawerParams::isEqual(const pf::Object& other) const {
    const auto* params = dynamic_cast<const MVShapeDrawerParams*>(&other);
    return params && params->lineWidth() == lineWidth() && params->shadowWidth() == shadowWidth() &&
           params->fillColor() == fillColor() && params->strokeColor() == strokeColor() &&
           params->shadowColor() == shadowColor();
}
