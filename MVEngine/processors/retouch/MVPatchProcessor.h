#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVRotatedRect.h"
#include "platform/graphics/Size.h"

class MVPatchCompositorProcessor;
class MVPassthroughProcessor;
class MVPatchSolverProcessor;
class MVRectCopyProcessor;
class MVTexture;

// One working size of a seamless patch: a solver computing the membrane into a half-float texture
// of the mask's aspect that fits the working size, and a compositor drawing the patch with it.
class MVInternalPatchProcessor : public MVImageProcessor {
    PF_CLASS(MVInternalPatchProcessor, MVImageProcessor)

public:
    // The target and the output must have one size (parameter assertion).
    MVInternalPatchProcessor(pf::Size workingSize, std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> source,
                             std::shared_ptr<MVTexture> target, std::shared_ptr<MVTexture> output);

    // The solver, then the compositor.
    void process() override;

    const std::shared_ptr<MVRotatedRect>& sourceRect() const { return sourceRect_; }
    void setSourceRect(std::shared_ptr<MVRotatedRect> rect);
    const std::shared_ptr<MVRotatedRect>& targetRect() const { return targetRect_; }
    void setTargetRect(std::shared_ptr<MVRotatedRect> rect);
    // Kept by the compositor.
    double sourceOpacity() const;
    void setSourceOpacity(double opacity);
    double minSourceOpacity() const;
    double maxSourceOpacity() const;
    double defaultSourceOpacity() const;

    // The mask scaled to fit the working size, never larger than the mask and never below 1 × 1.
    pf::Size maskSizeForCurrentWorkingSize() const;

    pf::Size workingSize() const { return workingSize_; }
    const std::shared_ptr<MVTexture>& membrane() const { return membrane_; }
    const std::shared_ptr<MVPatchSolverProcessor>& solver() const { return solver_; }
    const std::shared_ptr<MVPatchCompositorProcessor>& compositor() const { return compositor_; }

private:
    std::shared_ptr<MVTexture> mask_, source_, target_, output_;
    pf::Size workingSize_;
    std::shared_ptr<MVTexture> membrane_;
    std::shared_ptr<MVPatchSolverProcessor> solver_;
    std::shared_ptr<MVPatchCompositorProcessor> compositor_;
    std::shared_ptr<MVRotatedRect> sourceRect_, targetRect_;
};

// Pastes `sourceRect` of a source image over `targetRect` of a target image seamlessly, limited by
// a mask and faded by `sourceOpacity`, the colours corrected by a membrane so that the pasted part
// meets the target along the mask's edge. The membrane is solved at one of the working sizes given
// at creation (powers of two), chosen with setWorkingSize(): a small one while the patch moves, a
// large one at rest. Each size keeps its own solver and caches, made once.
//
// The output holds, after each process(), the patch inside the current target rect and what it
// held elsewhere, except that the previous target rect is first restored from the target: fill the
// output with the target before the first process() to see target plus patch.
//
// processToFramebufferWithSize draws the target with the patch in the current target rect into the
// bound framebuffer, both at the framebuffer's resolution, and leaves the output as it was: the
// next process() still restores the rect it last drew there. A patch that moves is shown this way
// without writing the full-size output on every frame.
class MVPatchProcessor : public MVImageProcessor, public MVScreenProcessing {
    PF_CLASS(MVPatchProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("sourceRect", "targetRect", "workingSize", kMVDeclaredBoundedKeys)

public:
    // The working sizes must be a non-empty list of powers of two, and the target and the output
    // must have one size (parameter assertions). Starts at the first working size, both rects the
    // whole source.
    MVPatchProcessor(const std::vector<pf::Size>& workingSizes, std::shared_ptr<MVTexture> mask,
                     std::shared_ptr<MVTexture> source, std::shared_ptr<MVTexture> target,
                     std::shared_ptr<MVTexture> output);

    void process() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    const std::vector<pf::Size>& workingSizes() const { return workingSizes_; }
    pf::Size workingSize() const { return workingSize_; }
    // One of workingSizes() (parameter assertion otherwise); nothing is made or cleared.
    void setWorkingSize(pf::Size size);
    pf::Size defaultWorkingSize() const { return workingSizes_.front(); }

    const std::shared_ptr<MVRotatedRect>& sourceRect() const { return sourceRect_; }
    void setSourceRect(std::shared_ptr<MVRotatedRect> rect);
    const std::shared_ptr<MVRotatedRect>& targetRect() const { return targetRect_; }
    void setTargetRect(std::shared_ptr<MVRotatedRect> rect);
    // The whole source.
    std::shared_ptr<MVRotatedRect> defaultSourceRect() const;
    std::shared_ptr<MVRotatedRect> defaultTargetRect() const { return defaultSourceRect(); }

    PF_BOUNDED_PROPERTY(double, sourceOpacity, SourceOpacity, 0.0, 1.0, 1.0, forwardSourceOpacity())

    const std::shared_ptr<MVInternalPatchProcessor>& processorForWorkingSize(pf::Size size) const;
    bool didProcessAtLeastOnce() const { return didProcessAtLeastOnce_; }
    const std::shared_ptr<MVTexture>& output() const { return output_; }

    static bool isPowerOfTwo(pf::Size size);
    // What the setters refuse, said in words.
    static pf::Status checkWorkingSize(const MVPatchProcessor& processor, const pf::Size& size);
    static pf::Status checkRect(const MVPatchProcessor& processor, const std::shared_ptr<MVRotatedRect>& rect);

private:
    void setWorkingSizes(const std::vector<pf::Size>& sizes);
    void createInternalProcessors();
    void setRectsForSize(pf::Size size);
    void createRectCopyProcessor();
    void updateRectCopyProcessorRects();
    void forwardSourceOpacity();

    std::shared_ptr<MVTexture> mask_, source_, target_, output_;
    std::vector<pf::Size> workingSizes_;
    pf::Size workingSize_;
    std::map<std::pair<double, double>, std::shared_ptr<MVInternalPatchProcessor>> workingSizeToProcessor_;
    std::shared_ptr<MVRectCopyProcessor> rectCopyProcessor_;
    // The target drawn on screen under the patch; made on first use.
    std::shared_ptr<MVPassthroughProcessor> screenTargetProcessor_;
    bool didProcessAtLeastOnce_ = false;
    std::shared_ptr<MVRotatedRect> sourceRect_, targetRect_;

    PF_DETAIL_MEMBER(patchKeys) {
        d.property("sourceRect", &pfSelf::sourceRect, &pfSelf::setSourceRect)
            .template validator<std::shared_ptr<MVRotatedRect>>("sourceRect", &pfSelf::checkRect)
            .property("targetRect", &pfSelf::targetRect, &pfSelf::setTargetRect)
            .template validator<std::shared_ptr<MVRotatedRect>>("targetRect", &pfSelf::checkRect)
            .property("workingSize", &pfSelf::workingSize, &pfSelf::setWorkingSize)
            .template validator<pf::Size>("workingSize", &pfSelf::checkWorkingSize)
            .property("defaultSourceRect", &pfSelf::defaultSourceRect)
            .property("defaultTargetRect", &pfSelf::defaultTargetRect)
            .property("defaultWorkingSize", &pfSelf::defaultWorkingSize);
    }
};
