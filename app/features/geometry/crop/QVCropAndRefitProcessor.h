#pragma once

#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVVector.h"
#include "app/features/common/QVMaskOverlayDrawing.h"
#include "app/features/geometry/crop/QVCropProcessor.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVMaskOverlayProcessor;
class MVRecomposeProcessor;

// The Refit feature's processor: shrinks the photo by whole rows and columns (the engine's
// recompose processor, steered by the user's freeze mask) and keeps the crop model of
// QVCropProcessor on top of the result, its bounds narrowed to the recomposed rectangle.
//
// The crop model works on a working texture of the input's size and format: the recompose pass
// draws the packed picture centred into it, transparent outside. `rowsToDecimate` and
// `colsToDecimate` count pairs of lines: n removes 2n lines, so the recomposed rectangle starts at
// n and loses n on each side. Both are whole numbers (every write is rounded, halves away from
// zero) and never leave less than the smallest crop rectangle.
//
// Without `applyCrop` the engine crop is not run: the output is the working texture and the crop
// rectangle lives only in the model. With it, the output is the crop of the working texture.
//
// On screen (a slider drag) the recompose processor draws the recomposed picture for the visible
// rectangle straight from the input, without the full-size passes; the working texture is left
// for the next process().
//
// As a mask-overlay drawer it tints the freeze mask over the un-refitted input in `maskColor`,
// which lives in the engine's overlay processor. Main thread with the GL context current.
class QVCropAndRefitProcessor : public QVCropProcessor, public MVScreenProcessing, public QVMaskOverlayDrawing {
    PF_CLASS(QVCropAndRefitProcessor, QVCropProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredBoundedKeys, "ratioPreset", "inverseRatio", "cropRectangle")

public:
    // Input and mask must be given (parameter assertions "input" and "mask").
    QVCropAndRefitProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask);
    ~QVCropAndRefitProcessor() override;

    void process() override;
    // The working texture as the canvas would show it, uncropped; the working texture is not
    // written.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    // ---- Refit values ----
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, rowsToDecimate, RowsToDecimate, 0.0, maxLinesToDecimate(false), 0.0)
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, colsToDecimate, ColsToDecimate, 0.0, maxLinesToDecimate(true), 0.0)

    // Where the recomposed picture lies in the working texture.
    cv::Rect2d recomposedRect() const;

    // ---- Crop bounds: the recomposed rectangle within the output ----
    double minTop() const override;
    double minLeft() const override;
    double maxRight() const override;
    double maxBottom() const override;
    // The recomposed rectangle: what a restore falls back to and what a reset crops to.
    MVRect defaultCropRectangle() const override;

    // ---- QVMaskOverlayDrawing: the colour is the overlay processor's ----
    void drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) override;
    MVVector4 maskColor() const override;
    void setMaskColor(MVVector4 color) override;
    bool maskColorIsSet() const override { return maskColorSet_; }
    void setMaskColorIsSet(bool isSet) override;
    MVVector4 minMaskColor() const override;
    MVVector4 maxMaskColor() const override;
    MVVector4 defaultMaskColor() const override;

    // ---- State ----
    // inputTexture() is the input handed in, not the working texture the crop model works on.
    const std::shared_ptr<MVTexture>& maskTexture() const { return mask_; }
    const std::shared_ptr<MVTexture>& workingTexture() const { return working_; }
    const std::shared_ptr<MVRecomposeProcessor>& recomposeProcessor() const { return recomposeProcessor_; }
    const std::shared_ptr<MVMaskOverlayProcessor>& overlayProcessor() const { return overlayProcessor_; }

private:
    // floor((input side − smallest crop side) × 0.5), never below 0.
    double maxLinesToDecimate(bool columns) const;
    void createRecomposeProcessor();
    void createOverlayProcessor();
    // Stores round(value) after the range check and hands twice it to the recompose processor.
    void storeLinesToDecimate(double value, bool columns);

    std::shared_ptr<MVTexture> mask_;
    std::shared_ptr<MVTexture> working_;
    std::shared_ptr<MVRecomposeProcessor> recomposeProcessor_;
    std::shared_ptr<MVMaskOverlayProcessor> overlayProcessor_;
    bool maskColorSet_ = false;

    PF_DETAIL_MEMBER(maskColor) {
        d.property("maskColor", &pfSelf::maskColor, &pfSelf::setMaskColor)
            .property("defaultMaskColor", &pfSelf::defaultMaskColor);
    }
};
