/*
 * Gives a painting point access to its scalars by name, so that interpolation can read points and
 * build new ones without knowing their fields. One table pairs each name with its getter and
 * setter; the name list, reads by name and building from values all go through it. Writes use the
 * ordinary setters, so their clamping holds for interpolated values too. The distance from the
 * start stays out of the table: copy() carries it over, a point built from values does not.
 */
#include "MVEngine/painting/MVPainterPoint.h"

#include <algorithm>
#include <array>

#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/Clock.h"

namespace {

// Member function pointers are bound to no object, so one entry serves any point, subclasses
// included.
struct ScalarAccess {
    const char* name;
    double (MVPainterPoint::*get)() const;
    void (MVPainterPoint::*set)(double);
};

// The interpolated names, in their order, with their accessors: the one table that key-value
// coding, interpolation and building from values all read.
const std::array<ScalarAccess, 9>& interpolatedScalars() {
    // Built on first use and never moved, so pointers to its entries stay valid. The array size
    // has to equal the number of rows: a surplus entry would have a null name, which the lookup
    // would compare with a string.
    static const std::array<ScalarAccess, 9> table = {{
        {"contentPositionX", &MVPainterPoint::contentPositionX, &MVPainterPoint::setContentPositionX},
        {"contentPositionY", &MVPainterPoint::contentPositionY, &MVPainterPoint::setContentPositionY},
        {"screenPositionX", &MVPainterPoint::screenPositionX, &MVPainterPoint::setScreenPositionX},
        {"screenPositionY", &MVPainterPoint::screenPositionY, &MVPainterPoint::setScreenPositionY},
        {"timestamp", &MVPainterPoint::timestamp, &MVPainterPoint::setTimestamp},
        {"zoomScale", &MVPainterPoint::zoomScale, &MVPainterPoint::setZoomScale},
        {"touchRadius", &MVPainterPoint::touchRadius, &MVPainterPoint::setTouchRadius},
        {"touchRadiusTolerance", &MVPainterPoint::touchRadiusTolerance, &MVPainterPoint::setTouchRadiusTolerance},
        {"diameter", &MVPainterPoint::diameter, &MVPainterPoint::setDiameter},
    }};
    return table;
}

const ScalarAccess* scalarNamed(const std::string& name) {
    for (const auto& access : interpolatedScalars())
        if (name == access.name) return &access;
    return nullptr;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text = "{";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    return text + "}";
}

}  // namespace

void MVPainterPoint::describe(pf::ClassDescription<MVPainterPoint>& d) {
    for (const auto& access : interpolatedScalars()) d.property(access.name, access.get, access.set);
    // Reachable by key only: the table lacks these three, so interpolation does not know them.
    d.property("distanceFromStart", &MVPainterPoint::distanceFromStart, &MVPainterPoint::setDistanceFromStart);
    d.property("screenPosition", &MVPainterPoint::screenPosition, &MVPainterPoint::setScreenPosition);
    d.property("contentPosition", &MVPainterPoint::contentPosition, &MVPainterPoint::setContentPosition);
}

std::shared_ptr<MVPainterPoint> MVPainterPoint::pointWithCurrentTimestamp() {
    auto point = std::make_shared<MVPainterPoint>();
    point->setTimestamp(pf::Clock::shared()->now());
    return point;
}

const std::vector<std::string>& MVPainterPoint::propertiesToInterpolate() const {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const auto& access : interpolatedScalars()) result.emplace_back(access.name);
        return result;
    }();
    return names;
}

double MVPainterPoint::valueOfInterpolatedProperty(const std::string& name) const {
    const ScalarAccess* access = scalarNamed(name);
    // An unknown name reads as 0, just like a stored zero, whereas building from values asserts.
    return access ? (this->*(access->get))() : 0;
}

std::shared_ptr<MVInterpolatableObject> MVPainterPoint::objectWithInterpolatedProperties(
    const MVInterpolatedProperties& properties) const {
    // Called for every dab: each name is looked up once, and the message is only built on failure.
    std::vector<const ScalarAccess*> accesses;
    // One entry per property in iteration order, null for an unknown name; the setter loop below
    // walks the properties again and pairs the two by position.
    accesses.reserve(properties.size());
    for (const auto& entry : properties) accesses.push_back(scalarNamed(entry.first));
    const bool subset = std::find(accesses.begin(), accesses.end(), nullptr) == accesses.end();
    if (!subset) {
        std::vector<std::string> keys;
        for (const auto& entry : properties) keys.push_back(entry.first);
        MVParameterAssert(subset, "Keys of the given properties (%s) must be subset of propertiesToInterpolate (%s)",
                          joined(keys).c_str(), joined(propertiesToInterpolate()).c_str());
    }
    // Properties not given keep the defaults of a new point, not the receiver's values: on a plain
    // point, a lone diameter of -2 gives diameter 0 and zoom scale 1.
    auto point = makeEmpty();
    std::size_t i = 0;
    for (const auto& entry : properties) ((*point).*(accesses[i++]->set))(entry.second);
    return point;
}

std::shared_ptr<MVPainterPoint> MVPainterPoint::pointWithInterpolatedProperties(
    const MVInterpolatedProperties& properties) {
    // The temporary point only supplies makeEmpty(), whose result is an MVPainterPoint, so the
    // unchecked cast holds.
    return std::static_pointer_cast<MVPainterPoint>(point()->objectWithInterpolatedProperties(properties));
}

std::shared_ptr<MVPainterPoint> MVPainterPoint::copy() const {
    // The stored values have passed the clamping before, so it changes nothing here. A field added
    // to the class has to be added here too, or copies fall back to its default.
    auto point = makeEmpty();
    point->setTimestamp(timestamp_);
    point->setZoomScale(zoomScale_);
    point->setTouchRadius(touchRadius_);
    point->setTouchRadiusTolerance(touchRadiusTolerance_);
    point->setDistanceFromStart(distanceFromStart_);
    point->setDiameter(diameter_);
    point->setScreenPosition(screenPosition_);
    point->setContentPosition(contentPosition_);
    return point;
}

std::string MVPainterPoint::description() const {
    return MVStringWithFormat(
        "<%s: %p, screen: {%g, %g}, content: {%g, %g}, zoomScale: %g, touch radius: %g, timestamp: %g, distance: %g, "
        "diameter: %g>",
        className().c_str(), static_cast<const void*>(this), screenPosition_.x, screenPosition_.y, contentPosition_.x,
        contentPosition_.y, zoomScale_, touchRadius_, timestamp_, distanceFromStart_, diameter_);
}
