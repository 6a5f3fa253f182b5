#pragma once

#include <memory>

#include "app/features/brushes/screens/QVDirectPaintingViewController.h"
#include "platform/runtime/ClassDescription.h"

// The Effects brushes feature's screen ("QVEffectsFeatureModel"): each brush of the "Brushes"
// strip carries its own effect (a blend mode, a tint, a fade), painted where the finger goes.
// Opens with the strip's first brush. On a pad brushes paint 1.8 times their item's scale.
class QVEffectsViewController : public QVDirectPaintingViewController {
    PF_CLASS(QVEffectsViewController, QVDirectPaintingViewController)
public:
    explicit QVEffectsViewController(std::shared_ptr<QVSession> session,
                                     std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    void viewDidLoad() override;
    std::filesystem::path modelPlistPath() const override;
    double brushScaleFactor() const override { return 1.8; }
    // The direct painting defaults with "QVEffectsBrushOverlayDefaultModel" merged over them.
    std::shared_ptr<QVBrushOverlayModel> defaultBrushOverlayModel() override;
    // The first item of "Brushes".
    void selectDefaultBrush();

    static void describe(pf::ClassDescription<QVEffectsViewController>& d);

private:
    std::shared_ptr<QVBrushOverlayModel> effectsOverlayModel_;
};
