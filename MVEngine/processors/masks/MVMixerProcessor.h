#pragma once

#include <cstdint>
#include <memory>

#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"
#include "platform/graphics/Point.h"

class MVRectCopyProcessor;

// A mixer that places the front by translation, uniform scaling and rotation instead of a quad and
// forwards everything else to a quad mixer of its own: the front, of its own size in output
// pixels, has its unscaled top-left corner at `frontTranslation` and is scaled by `frontScaling`
// and turned by `frontRotation` about its centre.
class MVMixerProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVMixerProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("blendMode", kMVDeclaredKeys, "frontOpacity")

public:
    // The mask moves with the front.
    MVMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front, std::shared_ptr<MVTexture> mask,
                     std::shared_ptr<MVTexture> output);
    // Any mask mode other than front counts as back here.
    MVMixerProcessor(std::shared_ptr<MVTexture> back, std::shared_ptr<MVTexture> front, std::shared_ptr<MVTexture> mask,
                     std::shared_ptr<MVTexture> output, std::uint64_t maskMode);

    // All processing goes to the internal quad mixer.
    void process() override;
    void processInRect(const cv::Rect2d& rect) override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(pf::Point, frontTranslation, FrontTranslation, (pf::Point{0, 0}),
                                          updateFrontTargetRect())
    // 0 shows no front.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(float, frontScaling, FrontScaling, 1.0f, updateFrontTargetRect())
    // Radians.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(float, frontRotation, FrontRotation, 0.0f, updateFrontTargetRect())

    // Forwarded to the internal quad mixer, which checks the opacity's range.
    std::uint64_t blendMode() const;
    void setBlendMode(std::uint64_t blendMode);
    std::uint64_t defaultBlendMode() const { return MVBlendModeNormal; }
    double frontOpacity() const;
    void setFrontOpacity(double frontOpacity);
    double minFrontOpacity() const;
    double maxFrontOpacity() const;
    double defaultFrontOpacity() const;

    // Sets the internal mixer's front quad from the placement.
    void updateFrontTargetRect();
    std::shared_ptr<MVRectCopyProcessor> createBackCopyProcessor(std::shared_ptr<MVTexture> input,
                                                                 std::shared_ptr<MVTexture> output) const;

    const std::shared_ptr<MVQuadMixerProcessor>& internalProcessor() const { return internalProcessor_; }
    cv::Size2d frontSize() const { return frontSize_; }

private:
    std::shared_ptr<MVQuadMixerProcessor> internalProcessor_;
    cv::Size2d frontSize_;

    static void describe(pf::ClassDescription<MVMixerProcessor>& d);
};
