#pragma once

#include <memory>

#include "app/features/compose/QVPhotoInFrameViewController.h"
#include "app/features/compose/border/QVBorderWithTransformProcessor.h"
#include "platform/runtime/ClassDescription.h"

class QVFeatureItem;

// The Border feature's screen ("QVBorderFeatureModel"): a border from the "Borders" list (the
// default border first), a second tap on the chosen one shuffling its look, the border's colour,
// width, spread and opacity, the photo moved inside the border with Fit, and the user's mask.
class QVBorderViewController : public QVPhotoInFrameViewController {
    PF_CLASS(QVBorderViewController, QVPhotoInFrameViewController)
public:
    using QVPhotoInFrameViewController::QVPhotoInFrameViewController;

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVBorderWithTransformProcessor> featureProcessor() const;

    // Checks the model's first border against the processor's default (an internal-inconsistency
    // assertion otherwise) before the shared set-up.
    void viewDidLoad() override;
    void verifyDefaultBorder() const;

    void bordersItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void bordersItemToggled(const std::shared_ptr<QVFeatureItem>& item);

    static void describe(pf::ClassDescription<QVBorderViewController>& d);

protected:
    std::shared_ptr<QVProcessorObjectsHandler> photoObjectsHandler() const override;
    void resetPhotoTransformation() override;
    void setFrameColor(MVVector3 color) override;
};
