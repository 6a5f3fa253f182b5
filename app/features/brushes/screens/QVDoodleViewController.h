#pragma once

#include <memory>

#include "app/features/brushes/screens/QVDirectPaintingViewController.h"
#include "platform/runtime/ClassDescription.h"

// The Doodle feature's screen ("QVDoodleFeatureModel"): paints in a colour the user picks with the
// "Color" item (black at the start) with the brushes of the "Brushes" strip; the colour stays
// when another brush is picked, and resetting the colour item keeps it. Opens with the strip's
// first brush. On a pad brushes paint 1.2 times their item's scale.
class QVDoodleViewController : public QVDirectPaintingViewController {
    PF_CLASS(QVDoodleViewController, QVDirectPaintingViewController)
public:
    explicit QVDoodleViewController(std::shared_ptr<QVSession> session,
                                    std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    void viewDidLoad() override;
    std::filesystem::path modelPlistPath() const override;
    double brushScaleFactor() const override { return 1.2; }
    // The direct painting defaults with "QVDoodleBrushOverlayDefaultModel" merged over them.
    std::shared_ptr<QVBrushOverlayModel> defaultBrushOverlayModel() override;

    // The picker shows black and the brush paints black.
    void selectDefaultColor();
    void showColorOnColorItem(const pf::Color& color);
    // The first item of "Brushes".
    void selectDefaultBrush();
    // The new brush paints in the colour of the brush it replaces.
    bool brushesItemSelected(const QVFeatureItemPtr& item) override;
    void colorPickerColorChanged(QVColorPickerViewController& picker, const pf::Color& color) override;
    void colorReset() {}

    static void describe(pf::ClassDescription<QVDoodleViewController>& d);

private:
    std::shared_ptr<QVBrushOverlayModel> doodleOverlayModel_;
};
