#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/compose/QVMixerProcessor.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Observation.h"

class MVRotatedRect;
class QVFeatureItem;
class QVObjectInsertionRegionProvider;
class QVTransformationValidator;

// The Mixer feature's screen. The photo being edited is the back; the user picks a second photo,
// the front, from the photo strip. The front shows as a quad on the canvas that is dragged,
// pinched, turned and bent by its corners (snapping to the centre, to right angles and to its
// aspect), mixed with the back by a blend mode, and masked by two tools: "add" paints the front
// back in, "erase" hides it along the front photo's own edges. Flatten bakes the mix into the back
// so that another photo can be mixed in; trash removes the front.
//
// A new front starts with a full mask and an empty in-feature history; the first front takes the
// normal blend mode and the default opacity, a later one keeps those in use. A load that fails
// shows the load-failed alert and keeps the previous front, its mask and its history. While the
// front moves, undo, redo, trash and flatten do nothing. Main thread only.
class QVMixerViewController : public QVFeatureViewController {
    PF_CLASS(QVMixerViewController, QVFeatureViewController)
public:
    explicit QVMixerViewController(std::shared_ptr<QVSession> session,
                                   std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVMixerProcessor> featureProcessor() const;

    void viewDidLoad() override;
    bool imageProcessorAtPassthroughState() const override;
    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override;
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override;

    // The mask painting over the processor's mask; a disabled placeholder until a front loads.
    std::shared_ptr<QVMaskBehavior> mixerMaskBehavior();
    std::shared_ptr<QVObjectInsertionRegionProvider> insertionRegionProvider();
    bool assetLoadingInProgress() const { return assetLoadingInProgress_; }
    void setAssetLoadingInProgress(bool inProgress);
    bool storedSelectionState() const { return storedSelectionState_; }

    // Item handlers (called by key through the framework's dispatch).
    void photosItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void blendingItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void eraseSelected();
    void eraseDeselected();
    void addSelected();
    void addDeselected();

    void objectTransformationBegan() override;
    void objectTransformed() override;
    void objectTransformationEnded() override;

    // Undo, redo, trash and flatten are ignored while the front moves.
    void stateBarViewItemPressed(QVStateBarView& stateBar, std::uint64_t item) override;
    void trashPressed() override;
    void replaceImageProcessorInputTextureWithTexture(const std::shared_ptr<MVTexture>& texture) override;
    void recreateImageProcessor() override;
    // Back to the defaults, except the front photo.
    void resetImageProcessor() override;

    // QVMaskBehaviorDelegate: strokes are painted in the front photo's own coordinates.
    std::shared_ptr<MVRotatedRect> canvasRectInContentCoordinates() override;
    std::optional<double> canvasZoomScale() override;

    static void describe(pf::ClassDescription<QVMixerViewController>& d);

protected:
    void setupImageProcessorObservers() override;
    void itemSelected(const QVFeatureItemPtr& item) override;
    void itemDeselected(const QVFeatureItemPtr& item) override;

private:
    std::shared_ptr<QVMaskBehavior> createMaskBehavior();
    void useTransformableQuad();
    bool itemRequiringSelectionUpdate(const QVFeatureItemPtr& item) const;
    void showLoadFailedError();
    void flattenMix();
    void setNeedsDisplayContent();
    void activateMask(std::uint64_t brushMode);

    std::shared_ptr<QVMaskBehavior> mixerMaskBehavior_;
    std::shared_ptr<QVObjectInsertionRegionProvider> insertionRegionProvider_;
    std::shared_ptr<QVTransformationValidator> validator_;
    pf::Observation activeObjectObservation_;
    pf::Observation frontAssetObservation_;
    bool assetLoadingInProgress_ = false;
    bool storedSelectionState_ = false;
};
