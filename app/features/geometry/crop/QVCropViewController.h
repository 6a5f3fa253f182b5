#pragma once

#include <memory>

#include "app/features/geometry/crop/QVCropBaseViewController.h"
#include "platform/runtime/Observation.h"

class QVCropAndPerspectiveProcessor;

// The Crop feature's screen ("QVCropFeatureModel"): free or fixed aspect ratios with a portrait
// switch (toggling the chosen ratio), horizontal and vertical flips, clockwise quarter turns and a
// straighten angle, over a QVCropAndPerspectiveProcessor in fill mode, so that a straightened
// picture always fills the frame. Handles are tinted blue while a ratio is locked. The compare
// button is hidden. Accepting crops to the rectangle.
class QVCropViewController : public QVCropBaseViewController {
    PF_CLASS(QVCropViewController, QVCropBaseViewController)
public:
    explicit QVCropViewController(std::shared_ptr<QVSession> session,
                                  std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVCropAndPerspectiveProcessor> cropProcessor() const;
    std::vector<std::uint64_t> hiddenStateBarItems() const override;

    void viewDidLoad() override;
    void setupOverlays();
    void setHandlesColorForRatio();

    // Item handlers (found by key through the framework's dispatch).
    void fixedRatiosItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void fixedRatiosItemToggled(const std::shared_ptr<QVFeatureItem>& item);
    void vFlipSelected();
    void hFlipSelected();
    void rotateSelected();
    void cropSelected();
    void cropDeselected();
    void straightenSelected();
    void straightenDeselected();
    void setupGridForCrop();
    void setupGridForStraighten();

    static void describe(pf::ClassDescription<QVCropViewController>& d);

protected:
    void setupImageProcessorObservers() override;
    void categorySelected(const QVFeatureItemCollectionPtr& category) override;

private:
    pf::Observation ratioObservation_;
};
