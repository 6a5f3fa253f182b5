#pragma once

#include <memory>

#include "platform/foundation/Value.h"

class MVTexture;
class QVBrushControlBehavior;
class QVBrushOverlayDataCreator;
class QVBrushOverlayDrawer;

// What a feature screen makes of the brushes subsystem. The subsystem binds its factory in the
// application's injector; screens with brush controls or a mask mode find it there.
class QVBrushControlFactory {
public:
    virtual ~QVBrushControlFactory() = default;
    // Over an array of adjust models (each adopting the subsystem's adjust model protocol, a
    // parameter assertion otherwise), or null for none.
    virtual std::shared_ptr<QVBrushControlBehavior> makeBrushControlBehavior(const pf::Value& adjustmentModels) = 0;
    virtual std::shared_ptr<QVBrushOverlayDataCreator> makeBrushOverlayDataCreator() = 0;
    // A drawer over a copy of the background texture.
    virtual std::shared_ptr<QVBrushOverlayDrawer> makeBrushOverlayDrawer(
        const std::shared_ptr<MVTexture>& backgroundTexture) = 0;
};
