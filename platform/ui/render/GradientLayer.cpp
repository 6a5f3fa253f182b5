/*
 * Fills a layer's bounds with colours blended along a line, or with one flat colour when there is
 * just one. The setters store into one state struct through the base layer's change(), and a
 * presentation copy receives that struct whole. Two extra keys let animations reach the end
 * points; other names are looked up in the base layer's table.
 */
#include "platform/ui/render/GradientLayer.h"

#include <cmath>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"

namespace pf {

namespace {

const GradientLayer& gradient(const Layer& l) {
    return static_cast<const GradientLayer&>(l);
}

// Returns false for a value that is no Point, which tells the caller of the keyed setter that
// nothing was set.
bool unboxPoint(const Value& v, void (GradientLayer::*setter)(Point), Layer& l) {
    auto p = v.structValue<Point>();
    if (p) (static_cast<GradientLayer&>(l).*setter)(*p);
    return p.has_value();
}

}  // namespace

// The end points animate; the colour list switches at the end of an animation.
const Layer::KeyEntry GradientLayer::kGradientKeys[] = {
    {"startPoint", true, true, [](const Layer& l) { return Value::fromStruct(gradient(l).startPoint()); },
     [](Layer& l, const Value& v) { return unboxPoint(v, &GradientLayer::setStartPoint, l); }},
    {"endPoint", true, true, [](const Layer& l) { return Value::fromStruct(gradient(l).endPoint()); },
     [](Layer& l, const Value& v) { return unboxPoint(v, &GradientLayer::setEndPoint, l); }},
};

std::shared_ptr<GradientLayer> GradientLayer::make() {
    return std::make_shared<GradientLayer>();
}

const Layer::KeyEntry* GradientLayer::findKey(std::string_view name) const {
    for (const KeyEntry& k : kGradientKeys)
        if (k.name == name) return &k;
    return Layer::findKey(name);
}

std::shared_ptr<Layer> GradientLayer::makeEmptyCopy() const {
    return std::make_shared<GradientLayer>();
}

void GradientLayer::copyPropertiesTo(Layer& other) const {
    Layer::copyPropertiesTo(other);
    // The cast depends on makeEmptyCopy() having made a GradientLayer.
    static_cast<GradientLayer&>(other).g_ = g_;
}

void GradientLayer::setColors(std::vector<Color> colors) {
    change("colors", g_.colors, colors, true);
}

void GradientLayer::setLocations(std::vector<double> locations) {
    change("locations", g_.locations, locations, true);
}

void GradientLayer::setStartPoint(Point point) {
    // A point that is not finite gives no line to draw along, so the layer keeps its old one.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    change("startPoint", g_.start, point, true);
}

void GradientLayer::setEndPoint(Point point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    change("endPoint", g_.end, point, true);
}

bool GradientLayer::hasOwnContent() const {
    return !g_.colors.empty() && !bounds().isEmpty();
}

void GradientLayer::drawOwnContent(BitmapContext& context) const {
    if (!hasOwnContent()) return;
    const Rect b = bounds();
    context.saveGState();
    // The gradient goes on past both end points, so without the clip it would paint outside the
    // bounds.
    context.clipToRect(b);
    if (g_.colors.size() == 1) {
        context.setFillColor(g_.colors.front());
        context.fillRect(b);
    } else {
        const bool oneEach = g_.locations.size() == g_.colors.size();
        const Gradient gradient(g_.colors, oneEach ? g_.locations : std::vector<double>{});
        // Unit points scale with the bounds: in bounds at (10, 20) of 100 x 40, (0.5, 1) becomes
        // (60, 60).
        auto at = [&](Point unit) { return Point{b.minX() + unit.x * b.width(), b.minY() + unit.y * b.height()}; };
        context.drawLinearGradient(gradient, at(g_.start), at(g_.end),
                                   GradientDrawsBeforeStartLocation | GradientDrawsAfterEndLocation);
    }
    context.restoreGState();
}

Rect GradientLayer::ownContentExtent() const {
    return hasOwnContent() ? bounds() : Rect::null();
}

}  // namespace pf
