#pragma once

#include <memory>

#include "app/features/compose/QVPhotoInFrameViewController.h"
#include "app/features/compose/frame/QVFrameWithTransformProcessor.h"
#include "platform/runtime/ClassDescription.h"

class QVFeatureItem;

// The Frame feature's screen ("QVFrameFeatureModel"): a frame bundle and a pattern of the
// catalogue around the photo, the pattern turned by a further eighth turn on every second tap and
// reset to its scale, no turn and its suggested colour; the frame's colour, width, mask opacity and
// pattern scale; the photo moved inside the frame with Fit; the user's mask.
class QVFrameViewController : public QVPhotoInFrameViewController {
    PF_CLASS(QVFrameViewController, QVPhotoInFrameViewController)
public:
    using QVPhotoInFrameViewController::QVPhotoInFrameViewController;

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVFrameWithTransformProcessor> featureProcessor() const;

    void frameBundleNameItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void patternItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void patternItemToggled(const std::shared_ptr<QVFeatureItem>& item);
    void patternItemReset(const std::shared_ptr<QVFeatureItem>& item);
    // No turn, the default scale and the current pattern's suggested colour.
    void resetPattern();

    static void describe(pf::ClassDescription<QVFrameViewController>& d);

protected:
    std::shared_ptr<QVProcessorObjectsHandler> photoObjectsHandler() const override;
    void resetPhotoTransformation() override;
    void setFrameColor(MVVector3 color) override;
};
