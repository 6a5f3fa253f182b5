#include "platform/ui/render/ShapeLayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pf {

namespace {

Value boxColor(const std::optional<Color>& c) {
    return c ? Value::fromStruct(*c) : Value();
}

// Nil clears the colour; anything else must be a colour.
bool unboxColor(const Value& v, void (ShapeLayer::*setter)(std::optional<Color>), Layer& l) {
    if (v.isNil()) {
        (static_cast<ShapeLayer&>(l).*setter)(std::nullopt);
        return true;
    }
    auto c = v.structValue<Color>();
    if (c) (static_cast<ShapeLayer&>(l).*setter)(*c);
    return c.has_value();
}

bool unboxNumber(const Value& v, void (ShapeLayer::*setter)(double), Layer& l) {
    if (!v.isNumber()) return false;
    (static_cast<ShapeLayer&>(l).*setter)(v.doubleValue());
    return true;
}

const ShapeLayer& shape(const Layer& l) {
    return static_cast<const ShapeLayer&>(l);
}

}  // namespace

const Layer::KeyEntry ShapeLayer::kShapeKeys[] = {
    {"fillColor", true, true, [](const Layer& l) { return boxColor(shape(l).fillColor()); },
     [](Layer& l, const Value& v) { return unboxColor(v, &ShapeLayer::setFillColor, l); }},
    {"strokeColor", true, true, [](const Layer& l) { return boxColor(shape(l).strokeColor()); },
     [](Layer& l, const Value& v) { return unboxColor(v, &ShapeLayer::setStrokeColor, l); }},
    {"lineWidth", true, true, [](const Layer& l) { return Value(shape(l).lineWidth()); },
     [](Layer& l, const Value& v) { return unboxNumber(v, &ShapeLayer::setLineWidth, l); }},
    {"miterLimit", true, true, [](const Layer& l) { return Value(shape(l).miterLimit()); },
     [](Layer& l, const Value& v) { return unboxNumber(v, &ShapeLayer::setMiterLimit, l); }},
    {"lineDashPhase", true, true, [](const Layer& l) { return Value(shape(l).lineDashPhase()); },
     [](Layer& l, const Value& v) { return unboxNumber(v, &ShapeLayer::setLineDashPhase, l); }},
};

std::shared_ptr<ShapeLayer> ShapeLayer::make() {
    return std::make_shared<ShapeLayer>();
}

const Layer::KeyEntry* ShapeLayer::findKey(std::string_view name) const {
    for (const KeyEntry& k : kShapeKeys)
        if (k.name == name) return &k;
    return Layer::findKey(name);
}

std::shared_ptr<Layer> ShapeLayer::makeEmptyCopy() const {
    return std::make_shared<ShapeLayer>();
}

void ShapeLayer::copyPropertiesTo(Layer& other) const {
    Layer::copyPropertiesTo(other);
    static_cast<ShapeLayer&>(other).sh_ = sh_;
}

void ShapeLayer::setPath(std::optional<Path> path) {
    change("path", sh_.path, path, true);
}
void ShapeLayer::setFillColor(std::optional<Color> color) {
    change("fillColor", sh_.fillColor, color, true);
}
void ShapeLayer::setFillRule(FillRule rule) {
    change("fillRule", sh_.fillRule, rule, true);
}
void ShapeLayer::setStrokeColor(std::optional<Color> color) {
    change("strokeColor", sh_.strokeColor, color, true);
}
void ShapeLayer::setLineWidth(double width) {
    change("lineWidth", sh_.lineWidth, std::max(0.0, width), true);
}
void ShapeLayer::setMiterLimit(double limit) {
    change("miterLimit", sh_.miterLimit, std::max(0.0, limit), true);
}
void ShapeLayer::setLineCap(LineCap cap) {
    change("lineCap", sh_.lineCap, cap, true);
}
void ShapeLayer::setLineJoin(LineJoin join) {
    change("lineJoin", sh_.lineJoin, join, true);
}
void ShapeLayer::setLineDashPattern(std::vector<double> pattern) {
    bool anyPainted = false;
    for (double d : pattern) {
        if (d < 0 || !std::isfinite(d)) throw std::invalid_argument("ShapeLayer: dash lengths must be finite and >= 0");
        anyPainted = anyPainted || d > 0;
    }
    if (!pattern.empty() && !anyPainted) throw std::invalid_argument("ShapeLayer: dash lengths cannot all be zero");
    change("lineDashPattern", sh_.lineDashPattern, pattern, true);
}
void ShapeLayer::setLineDashPhase(double phase) {
    change("lineDashPhase", sh_.lineDashPhase, phase, true);
}

bool ShapeLayer::hasOwnContent() const {
    return sh_.path && !sh_.path->isEmpty() && (sh_.fillColor || (sh_.strokeColor && sh_.lineWidth > 0));
}

void ShapeLayer::drawOwnContent(BitmapContext& context) const {
    if (!hasOwnContent()) return;
    context.saveGState();
    if (sh_.fillColor) {
        context.setFillColor(*sh_.fillColor);
        context.fillPath(*sh_.path, sh_.fillRule);
    }
    if (sh_.strokeColor && sh_.lineWidth > 0) {
        context.setStrokeColor(*sh_.strokeColor);
        context.setLineWidth(sh_.lineWidth);
        context.setMiterLimit(sh_.miterLimit);
        context.setLineCap(sh_.lineCap);
        context.setLineJoin(sh_.lineJoin);
        context.setLineDash(sh_.lineDashPhase, sh_.lineDashPattern);
        context.strokePath(*sh_.path);
    }
    context.restoreGState();
}

Rect ShapeLayer::ownContentExtent() const {
    if (!hasOwnContent()) return Rect::null();
    Rect box = sh_.path->boundingBox();
    if (sh_.strokeColor && sh_.lineWidth > 0) {
        // Miter joins reach out up to half the miter limit times the width.
        const double reach = sh_.lineWidth / 2 * std::max(1.0, sh_.lineJoin == LineJoin::Miter ? sh_.miterLimit : 1.5);
        box = box.insetBy(-reach, -reach);
    }
    return box;
}

}  // namespace pf
