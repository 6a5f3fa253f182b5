#pragma once

#include <cfloat>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVEngine/processors/retouch/MVCircularPatchProcessor.h"
#include "MVKit/MVEnum.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVPassthroughProcessor;
class MVTexture;

// How the heal feature copies the source disc onto the target disc. The first three are the
// engine's own mode numbers (MVCircularPatchModePatch, Heal, Clone); None means there is no patch
// and never reaches the engine.
MV_ENUM(QVCircularPatchMode, QVCircularPatchModePatch, QVCircularPatchModeHeal, QVCircularPatchModeClone,
        QVCircularPatchModeNone);

// The point with both coordinates NaN: a centre that is not set.
pf::Point qv_nullPoint();
// True only when both coordinates are NaN.
bool qv_pointIsNull(pf::Point point);

// The engine's circular patch drawn through a masking program: the patched colour is mixed with
// the unpatched input by the red channel of the "_mask" texture (0 keeps the input).
class QVCircularPatchInternalProcessor : public MVCircularPatchProcessor {
    PF_CLASS(QVCircularPatchInternalProcessor, MVCircularPatchProcessor)
public:
    static const std::shared_ptr<MVMaskableProgramFactory>& programFactory();
    QVCircularPatchInternalProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                     std::shared_ptr<MVTexture> output);
};

// The processor of the heal feature: copies a disc of the photo (the source) onto another disc of
// the same radius (the target), by the Patch, Heal or Clone rule of the engine's circular patch
// processor, under the user's mask; with mode None the output is the input.
//
// Its input model has nine keys. The centres, radius, flip, opacity ("alpha") and "smoothingAlpha"
// live in the engine processor and take its bounds; the mode, the widget-level rotation and the
// feathering live here. The widget's rotation is kept apart from the engine's sampling rotation:
// every change of it turns the engine by the same angle, mirrored (negated) while the source is
// flipped, so a mirrored source turns the way the user's fingers do. Centres are content pixels,
// the null point (both NaN) when unset; angles are radians.
//
// Output upkeep: the output differs from the input only inside the square of the patch drawn
// last. A render therefore restores only that square from the input before drawing the new patch
// (a full copy when the input or the output was written by anyone else since, which their
// generation identifiers tell), so that a drag on a large photo costs a patch, not a photo copy.
// The output is the same as after a full copy.
//
// Used on one thread with a current context, like every processor.
class QVCircularPatchProcessor : public MVImageProcessor, public MVScreenProcessing {
    PF_CLASS(QVCircularPatchProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("circularPatchMode", "sourceCenter", "targetCenter", kMVDeclaredKeys)
public:
    // Input, mask and output must be given, and input and output must differ (parameter
    // assertions naming "input", "output", "mask", "input != output"); the engine also asks for
    // input and output of one size.
    QVCircularPatchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                             std::shared_ptr<MVTexture> output);

    using ForwardedProcessor = QVCircularPatchInternalProcessor;
    const std::shared_ptr<QVCircularPatchInternalProcessor>& processor() const { return processor_; }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }

    // Mode; going to None leaves the engine in its last mode and only stops the drawing.
    QVCircularPatchMode circularPatchMode() const { return circularPatchMode_; }
    void setCircularPatchMode(QVCircularPatchMode mode);
    QVCircularPatchMode defaultCircularPatchMode() const { return QVCircularPatchMode(QVCircularPatchModeNone); }
    bool shouldDrawPatch() const { return circularPatchMode_.value() != QVCircularPatchModeNone; }

    pf::Point sourceCenter() const { return processor_->sourceCenter(); }
    void setSourceCenter(pf::Point center);
    pf::Point defaultSourceCenter() const { return qv_nullPoint(); }
    pf::Point targetCenter() const { return processor_->targetCenter(); }
    void setTargetCenter(pf::Point center);
    pf::Point defaultTargetCenter() const { return qv_nullPoint(); }
    bool flip() const { return processor_->flip(); }
    void setFlip(bool flip);
    bool defaultFlip() const { return false; }

    // Own bounded values (invalid-argument assertion outside the bounds, NaN included) among the
    // engine's, in the order of the stored model; the flip, declared above, is stored between.
    QV_FORWARDED_BOUNDED_PROPERTY(radius, Radius)
    // Turn of the copied patch, in radians; any value.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, rotation, Rotation, -DBL_MAX, DBL_MAX, 0.0)
    MV_STORED_KEY(flip)
    // Softness of the patch's rim: larger fades from further inside.
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, featheringAlpha, FeatheringAlpha, 0.0, 1.0, 0.0)
    QV_FORWARDED_BOUNDED_PROPERTY(alpha, Alpha)
    QV_FORWARDED_BOUNDED_PROPERTY(smoothingAlpha, SmoothingAlpha)

    // Copy (or restore) the input into the output.
    void preprocess() override;
    void process() override;
    // The output brought up to date, then its `outputRect` drawn to fill the bound framebuffer.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // The engine picks the candidate whose rim matches the target's rim best; observers of
    // "sourceCenter" hear of it. An empty list fails in the engine.
    void setBestSourceCenterForCenters(const std::vector<pf::Point>& centers);

    // The part of the output that may differ from the input, in output pixels; empty when none.
    cv::Rect2d patchedRect() const { return patchedRect_; }
    // Forgets what the output holds: the next render copies the whole input.
    void invalidateOutput() { outputGenerationID_.reset(); }

    static void describe(pf::ClassDescription<QVCircularPatchProcessor>& d);

private:
    void drawPatchIfNeeded();
    std::optional<cv::Rect2d> patchSquare() const;
    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
    std::shared_ptr<QVCircularPatchInternalProcessor> processor_;
    std::shared_ptr<MVPassthroughProcessor> passthroughProcessor_;
    std::shared_ptr<MVPassthroughProcessor> screenPassthroughProcessor_;
    QVCircularPatchMode circularPatchMode_{QVCircularPatchModeNone};
    // What the output held after this processor's last write.
    std::optional<std::string> inputGenerationID_, outputGenerationID_;
    cv::Rect2d patchedRect_;
};
