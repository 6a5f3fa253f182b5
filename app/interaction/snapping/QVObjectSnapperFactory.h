#pragma once

#include <cstddef>
#include <memory>
#include <numbers>

#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "platform/graphics/Rect.h"

class MVViewContentDimensionProvider;

// Makes the default snappers over one canvas (held weakly), each time anew from the canvas's
// geometry at that moment. m is the larger side of the visible content (the canvas's visible
// content rectangle clipped to the content):
// - Center: the content's two centre lines (vertical first), snapping within 0.015 m, releasing at
//   0.075 m, accepting entering steps up to 0.015 m; the lines run through the centre of the
//   whole content, not of its visible part.
// - Angle90 and Angle45: quarter or eighth turns from angle 0, snapping within π/24 (also the
//   largest entering step) and releasing at π/16.
// - Aspect: the content's height or width, for an object within 5 degrees of a quarter turn and
//   within 0.05 m of a centre line, snapping within 10 % and releasing beyond 30 %.
// A feature screen that wants other snappers can derive and answer its own.
class QVObjectSnapperFactory {
public:
    static constexpr double kAngleToleranceSnapZone = std::numbers::pi / 24;
    static constexpr double kAngleToleranceReleaseZone = std::numbers::pi / 16;

    // The provider must be given (parameter assertion).
    explicit QVObjectSnapperFactory(const std::shared_ptr<MVViewContentDimensionProvider>& provider);
    virtual ~QVObjectSnapperFactory() = default;

    // A new snapper adopting QVObjectSnapping and QVSnapModuleDelegateProvider. A type without a
    // field, or a canvas that has gone, are parameter assertions.
    virtual std::shared_ptr<pf::Object> defaultObjectSnapperOfType(QVObjectDefaultSnapperType type);

    std::shared_ptr<pf::Object> defaultCenterLineSnapper();
    // At most 15 angles: more would let the snap and release zones of neighbours overlap
    // (parameter assertion).
    std::shared_ptr<pf::Object> defaultAngleProviderWithNumberOfAngles(std::size_t numberOfAngles);
    std::shared_ptr<pf::Object> defaultAspectSnapper();
    // The canvas's visible content rectangle clipped to the content, in content pixels.
    pf::Rect visibleContentRect() const;

private:
    std::shared_ptr<MVViewContentDimensionProvider> requiredProvider() const;
    pf::Rect contentRect() const;

    std::weak_ptr<MVViewContentDimensionProvider> provider_;
};
