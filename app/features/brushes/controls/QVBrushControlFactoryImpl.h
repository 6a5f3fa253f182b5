#pragma once

#include "app/feature/screen/brushes/QVBrushControlFactory.h"

// The brushes subsystem's brush controls for feature screens: QVBrushControlBehaviorImpl over the
// adjust models, QVBrushOverlayDataCreatorImpl and QVBrushOverlayDrawerImpl for the sample-stroke
// panel.
class QVBrushControlFactoryImpl : public QVBrushControlFactory {
public:
    std::shared_ptr<QVBrushControlBehavior> makeBrushControlBehavior(const pf::Value& adjustmentModels) override;
    std::shared_ptr<QVBrushOverlayDataCreator> makeBrushOverlayDataCreator() override;
    std::shared_ptr<QVBrushOverlayDrawer> makeBrushOverlayDrawer(
        const std::shared_ptr<MVTexture>& backgroundTexture) override;
};
