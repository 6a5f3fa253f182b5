#pragma once

#include <memory>
#include <optional>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVRect.h"
#include "MVKit/MVVector.h"
#include "app/features/geometry/crop/QVCropRatio.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

class MVCropProcessor;
class MVTexture;

// The interactive crop model over the engine's crop processor. The engine processor keeps the
// rectangle, the flips and the quarter turns and renders; this class adds a ratio lock (with an
// inverse, portrait switch), a checked rectangle setter, edge, corner and centre moves that keep
// the rectangle valid, and the growth of a small rectangle to the largest that still fits.
//
// Coordinates are pixels of the working size (`size()`), y growing downwards. Every checked write
// keeps the invariant: at least `minRectangleSize` in both directions, inside
// [minLeft, maxRight] × [minTop, maxBottom], and within 0.05 of `ratio` when one is locked; the
// moves keep it by construction. Subclasses narrow the bounds (the transformed picture, the
// recomposed rectangle) by overriding the bound operations.
//
// Restoring an input model (undo, redo, presets, projects) re-processes first, because the
// working size may follow the other keys, and then restores the stored rectangle exactly when it
// is finite, at least a pixel each way and inside the bounds; the ratio tolerance may be off.
// Anything else is logged and replaced by the default rectangle, so stale or damaged stored data
// never reaches the engine's crop.
//
// Main thread with the GL context current.
class QVCropProcessor : public MVImageProcessor {
    PF_CLASS(QVCropProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("ratioPreset", "inverseRatio", "cropRectangle")

public:
    // The input must be given (parameter assertion "input"). Builds the engine crop processor
    // and processes it once, so that an output exists.
    explicit QVCropProcessor(std::shared_ptr<MVTexture> input);
    ~QVCropProcessor() override;

    // width / height of a preset; 0 for Free and for values outside the enumeration.
    static double ratioForPreset(const QVCropRatio& preset);
    // Whether the preset is one of the enumeration's: an error naming the value when not.
    static pf::Status validateRatioPreset(const QVCropRatio& preset);

    // ---- Processing ----
    void process() override;
    virtual void processAndApplyCrop();
    virtual void processWithoutApplyingCrop();
    bool applyCrop() const { return applyCrop_; }
    void setApplyCrop(bool applyCrop) { applyCrop_ = applyCrop; }

    void setInputModel(const pf::Dictionary& model) override;
    // The keys to their defaults, then a process, then the default rectangle (unless the rectangle
    // is among the kept keys).
    void resetInputModelExceptKeys(const std::vector<std::string>& exceptKeys) override;

    // ---- Input model ----
    const QVCropRatio& ratioPreset() const { return ratioPreset_; }
    // A new preset updates the ratio and resets the rectangle; the current one changes nothing.
    // A value outside the enumeration fails the parameter assertion "ratioPreset".
    void setRatioPreset(QVCropRatio preset);
    QVCropRatio defaultRatioPreset() const { return QVCropRatio(QVCropRatioFree); }

    bool inverseRatio() const { return inverseRatio_; }
    void setInverseRatio(bool inverseRatio) { setInverseRatio(inverseRatio, true); }
    void setInverseRatio(bool inverseRatio, bool resetCropRectangle);
    bool defaultInverseRatio() const { return false; }

    // The engine processor's rectangle.
    MVRect cropRectangle() const;
    // The checked setter: a rectangle breaking the invariant is dropped without a message.
    void setCropRectangle(const MVRect& rect);
    // The whole picture within the bounds.
    virtual MVRect defaultCropRectangle() const;
    // Whether a stored rectangle may be restored as it is: finite, at least a pixel in each
    // direction and inside the bounds (the ratio is not checked).
    bool isRestorableCropRectangle(const MVRect& rect) const;

    // 0 (free) or the locked width / height.
    double ratio() const { return ratio_; }
    // Fails the parameter assertion "ratio >= 0" for a negative (or not-a-number) ratio.
    void setRatio(double ratio);
    void updateRatio();

    // ---- Derived from the rectangle ----
    double top() const;
    double left() const;
    double right() const;
    double bottom() const;
    pf::Point topLeft() const { return {left(), top()}; }
    pf::Point topRight() const { return {right(), top()}; }
    pf::Point bottomLeft() const { return {left(), bottom()}; }
    pf::Point bottomRight() const { return {right(), bottom()}; }
    pf::Point center() const { return {(left() + right()) / 2, (top() + bottom()) / 2}; }

    // ---- Bounds ----
    virtual pf::Size size() const;
    double width() const { return size().width; }
    double height() const { return size().height; }
    virtual double minTop() const { return 0; }
    virtual double minLeft() const { return 0; }
    virtual double maxRight() const { return width(); }
    virtual double maxBottom() const { return height(); }
    // A square of side max(1, 0.2 × the longer side).
    pf::Size minRectangleSize() const;
    // minRectangleSize minus the rectangle's size, per axis.
    MVVector2 deltaFromMinimalRectSize() const;

    // ---- Unchecked writes and moves ----
    void setTop(double top);
    void setLeft(double left);
    void setRight(double right);
    void setBottom(double bottom);
    // Edge moves act only with a free ratio.
    void moveTopTowards(double target);
    void moveLeftTowards(double target);
    void moveRightTowards(double target);
    void moveBottomTowards(double target);
    void moveTopLeftTowards(pf::Point target);
    void moveTopRightTowards(pf::Point target);
    void moveBottomLeftTowards(pf::Point target);
    void moveBottomRightTowards(pf::Point target);
    void moveCenterTowards(pf::Point target);

    // ---- Inside tests ----
    virtual bool isPointInTexture(pf::Point point) const;
    bool isInsideTextureWithTop(double y) const;
    bool isInsideTextureWithLeft(double x) const;
    bool isInsideTextureWithRight(double x) const;
    bool isInsideTextureWithBottom(double y) const;
    bool isInsideTextureWithTopLeft(pf::Point point) const;
    bool isInsideTextureWithTopRight(pf::Point point) const;
    bool isInsideTextureWithBottomLeft(pf::Point point) const;
    bool isInsideTextureWithBottomRight(pf::Point point) const;

    // ---- Reset and growth ----
    virtual void resetCropRectangle();
    void expandCropRectangleForFreeRatio();
    void expandCropRectangleForFixedRatio();

    // ---- State ----
    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    const std::shared_ptr<MVCropProcessor>& cropProcessor() const { return cropProcessor_; }

protected:
    // Writes the rectangle into the engine processor without checks (moves and restores).
    void writeCropRectangle(const MVRect& rect);
    void setOutputTexture(std::shared_ptr<MVTexture> texture);
    void setInputTexture(std::shared_ptr<MVTexture> texture) { inputTexture_ = std::move(texture); }
    void setCropProcessor(std::shared_ptr<MVCropProcessor> processor) { cropProcessor_ = std::move(processor); }
    virtual std::shared_ptr<MVCropProcessor> createCropProcessor();
    // Restores a stored rectangle after a re-process, or falls back to the default.
    void restoreCropRectangle(const pf::Value& stored);

private:
    // A corner move with a locked ratio: `dirX`, `dirY` are the corner's outward signs.
    void moveCornerWithFixedRatio(pf::Point target, int dirX, int dirY);

    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
    std::shared_ptr<MVCropProcessor> cropProcessor_;
    QVCropRatio ratioPreset_{QVCropRatioFree};
    bool inverseRatio_ = false;
    double ratio_ = 0;
    bool applyCrop_ = false;

    PF_DETAIL_MEMBER(outputTexture) { d.property("outputTexture", &pfSelf::outputTexture); }
    PF_DETAIL_MEMBER(ratioPreset) {
        d.property("ratioPreset", &pfSelf::ratioPreset, &pfSelf::setRatioPreset)
            .property("defaultRatioPreset", &pfSelf::defaultRatioPreset)
            .template validator<QVCropRatio>("ratioPreset", [](const pfSelf&, const QVCropRatio& preset) {
                return pfSelf::validateRatioPreset(preset);
            });
    }
    PF_DETAIL_MEMBER(inverseRatio) {
        d.property("inverseRatio", &pfSelf::inverseRatio,
                   static_cast<void (pfSelf::*)(bool)>(&pfSelf::setInverseRatio))
            .property("defaultInverseRatio", &pfSelf::defaultInverseRatio);
    }
    PF_DETAIL_MEMBER(cropRectangle) {
        d.property("cropRectangle", &pfSelf::cropRectangle, &pfSelf::setCropRectangle)
            .property("defaultCropRectangle", &pfSelf::defaultCropRectangle);
    }
};
