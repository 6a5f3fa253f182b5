#pragma once

#include <memory>

#include "app/features/tone/dualmask/QVDualMaskViewController.h"
#include "platform/runtime/ClassDescription.h"

class QVDuoProcessor;

// The duo feature's screen: two colours toning the photo inside the dual mask, in one of the duo
// effect's blend modes, driven by the bundle's "QVDuoFeatureModel". It opens in its first preset
// (each preset places a radial, linear or mirror mask); there is no default mask of its own.
//
// A drag on the colour picker is one undo step and renders straight to the screen while it lasts;
// choosing the blend mode already in use changes nothing. The screen counts as unchanged while
// the mask type is None or Constant, whatever the colours.
class QVDuoViewController : public QVDualMaskViewController {
    PF_CLASS(QVDuoViewController, QVDualMaskViewController)
public:
    explicit QVDuoViewController(std::shared_ptr<QVSession> session,
                                 std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVDuoProcessor> featureProcessor() const;

    bool imageProcessorAtPassthroughState() const override;
    void presetsCategorySelected();
    void blendingItemSelected(const QVFeatureItemPtr& item);
    void blendingDeselected();

    // QVColorPickerViewControllerDelegate.
    void colorPickerColorChangeBegan(QVColorPickerViewController& picker) override;
    void colorPickerColorChanged(QVColorPickerViewController& picker, const pf::Color& color) override;
    void colorPickerColorChangeEnded(QVColorPickerViewController& picker) override;

    static void describe(pf::ClassDescription<QVDuoViewController>& d);

protected:
    void categorySelected(const QVFeatureItemCollectionPtr& category) override;
    void setupImageProcessorObservers() override;

private:
    // Whether the processor's mask type is None or Constant.
    bool maskTypeIsPassthrough_ = true;
};
