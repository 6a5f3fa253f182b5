/*
 * Turns the content size and visible area of a dimension provider into ready snappers with preset
 * tolerances. Snap lines and target dimensions come from the whole content, while the distances
 * that decide nearness to a line follow the longer visible side, so they shrink along with it.
 * These figures are read when a snapper is made; a later change of the view calls for a new
 * snapper.
 */
#include "app/interaction/snapping/QVObjectSnapperFactory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/interaction/snapping/QVObjectAngleSnapper.h"
#include "app/interaction/snapping/QVObjectAspectSnapper.h"
#include "app/interaction/snapping/QVObjectCenterSnapper.h"

QVObjectSnapperFactory::QVObjectSnapperFactory(const std::shared_ptr<MVViewContentDimensionProvider>& provider)
    : provider_(provider) {
    MVParameterAssert(provider, "provider");
}

std::shared_ptr<MVViewContentDimensionProvider> QVObjectSnapperFactory::requiredProvider() const {
    // The provider is held weakly, so its presence is asserted on each use and not just at
    // construction.
    auto provider = provider_.lock();
    MVParameterAssert(provider, "provider");
    return provider;
}

pf::Rect QVObjectSnapperFactory::contentRect() const {
    const cv::Size2d size = requiredProvider()->contentSize();
    return pf::Rect::make(0, 0, size.width, size.height);
}

pf::Rect QVObjectSnapperFactory::visibleContentRect() const {
    const cv::Size2d size = requiredProvider()->contentSize();
    // The intersection drops whatever is shown outside the content: 400 by 300 content with a
    // visible rectangle of (-50, 0, 200, 500) gives (0, 0, 150, 300).
    const cv::Rect2d visible = requiredProvider()->visibleContentRect() & cv::Rect2d(0, 0, size.width, size.height);
    return pf::Rect::make(visible.x, visible.y, visible.width, visible.height);
}

std::shared_ptr<pf::Object> QVObjectSnapperFactory::defaultObjectSnapperOfType(QVObjectDefaultSnapperType type) {
    switch (type.value()) {
        case QVObjectDefaultSnapperTypeCenter: return defaultCenterLineSnapper();
        case QVObjectDefaultSnapperTypeAngle90: return defaultAngleProviderWithNumberOfAngles(4);
        case QVObjectDefaultSnapperTypeAngle45: return defaultAngleProviderWithNumberOfAngles(8);
        case QVObjectDefaultSnapperTypeAspect: return defaultAspectSnapper();
        default: break;
    }
    MVParameterAssert(false, "type");
    return nullptr;
}

std::shared_ptr<pf::Object> QVObjectSnapperFactory::defaultCenterLineSnapper() {
    const pf::Rect visible = visibleContentRect();
    const double m = std::max(visible.size.width, visible.size.height);
    const pf::Rect content = contentRect();
    const double w = content.size.width, h = content.size.height;
    // A longer visible side of 400 gives 6 for snap and 30 for release.
    const double snap = 0.015 * m, release = 0.075 * m;
    auto vertical = QVPointToLineSnapModule::withLineThroughPoint({w / 2, 0}, {w / 2, h}, snap, release, snap);
    auto horizontal = QVPointToLineSnapModule::withLineThroughPoint({0, h / 2}, {w, h / 2}, snap, release, snap);
    return QVObjectCenterSnapper::withPointToLineSnapModule(
        QVCompoundPointToLineSnapModule::withSnapModules({vertical, horizontal}));
}

std::shared_ptr<pf::Object> QVObjectSnapperFactory::defaultAngleProviderWithNumberOfAngles(std::size_t numberOfAngles) {
    // Angles lie 2π/n apart and each zone reaches its tolerance to both sides, so zones stay apart
    // only while n is below π/tolerance. A tolerance of 0.1 would give 31.4: 31 angles pass, 32 do
    // not.
    const double limit = std::numbers::pi / std::max(kAngleToleranceSnapZone, kAngleToleranceReleaseZone);
    MVParameterAssert(double(numberOfAngles) < limit,
                      "Given number of angles would lead to overlapping snap/release zones.");
    return QVObjectAngleSnapper::withAngleSnapModule(QVAngleSnapModule::withNumberOfAngles(
        numberOfAngles, 0, kAngleToleranceSnapZone, kAngleToleranceReleaseZone, kAngleToleranceSnapZone));
}

std::shared_ptr<pf::Object> QVObjectSnapperFactory::defaultAspectSnapper() {
    const pf::Rect visible = visibleContentRect();
    const double m = std::max(visible.size.width, visible.size.height);
    // π/36 is 5 degrees. With a longer visible side of 400, the centre must be less than 20 from a
    // centre line.
    return QVObjectAspectSnapper::withRect(contentRect(), std::numbers::pi / 36, 0.05 * m, 0.1, 0.3);
}
