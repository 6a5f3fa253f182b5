#pragma once

#include <limits>
#include <memory>
#include <string>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVEngine/processors/retouch/MVReshapeProcessor.h"
#include "MVKit/MVVector.h"
#include "app/features/common/QVMaskOverlayDrawing.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class MVArithmeticProcessor;
class MVMaskOverlayProcessor;
class MVTexture;

// The five warp operations of the Reshape tools, in content pixels of the input (origin top left,
// y down). The reshape processor applies them to its mesh; the reshape undo behaviour records
// them. `scale` is the incremental factor of one pinch step (1 changes nothing).
class QVReshapeProcessorProtocol {
public:
    virtual ~QVReshapeProcessorProtocol() = default;
    virtual void refineWithCenter(pf::Point center, pf::Point direction) = 0;
    virtual void reshapeWithCenter(pf::Point center, pf::Point direction) = 0;
    virtual void pushLeftWithCenter(pf::Point center, pf::Point direction) = 0;
    virtual void bloatWithCenter(pf::Point center, double scale) = 0;
    virtual void reconstructWithCenter(pf::Point center) = 0;
};

// The Reshape (liquify) feature's processor. It owns the engine's mesh reshape processor, whose
// mesh displacement texture is its only lasting state besides the three base brush parameters,
// and turns each tool operation into one engine call: the centre normalised per axis by the
// input's width and height, the brush diameter as a fraction of the input's longer side, each
// tool with its own strength factors (see the .cpp). Operations only change the mesh; `process`
// draws the warped input into the output, `processToFramebufferWithSize` into the bound screen.
//
// The optional freeze mask holds what the user froze: where its red is 1 no tool moves the photo
// (restore neither), where it is 0 every tool does. The engine reads the other way round (1 free
// to move), so it is handed the mask's complement, brought up to date before each operation after
// the mask was painted. The mask itself is drawn over the canvas as an overlay in `maskColor`,
// tinting what is frozen.
//
// No input model: presets and the processor undo provider keep nothing of it. Used on the thread
// whose GL context was current when it was made (the main thread for the feature screen).
class QVReshapeProcessor : public MVImageProcessor,
                           public QVReshapeProcessorProtocol,
                           public QVMaskOverlayDrawing,
                           public MVScreenProcessing {
    PF_CLASS(QVReshapeProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS()
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    // Strength factors (diameter, density, pressure) of the five tools.
    struct Factors {
        double diameter, density, pressure;
    };
    static constexpr Factors kRefineFactors{2.6, 1.0, 0.266};
    static constexpr Factors kReshapeFactors{3.8, 1.5, 0.525};
    static constexpr Factors kPushLeftFactors{4.0, 0.56, 0.1};
    static constexpr Factors kBloatFactors{1.6, 0.93, 0.46};
    static constexpr Factors kRestoreFactors{2.6, 1.0, 0.27};

    // Input and output must be given (parameter assertions); the mask may be empty.
    QVReshapeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                       std::shared_ptr<MVTexture> output);

    // Colour the freeze mask is shown in over the photo.
    PF_BOUNDED_PROPERTY(MVVector4, maskColor, MaskColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{1, 0, 0, 0.5f}))
    // The tools' brush diameter in input pixels, before a tool's own factor.
    PF_BOUNDED_PROPERTY(double, baseDiameter, BaseDiameter, 0.0, std::numeric_limits<double>::max(), 0.0)
    // The tools' brush density, before a tool's own factor.
    PF_BOUNDED_PROPERTY(double, baseDensity, BaseDensity, 0.0, 1.0, 1.0)
    // The tools' brush pressure: how far one stroke moves the photo.
    PF_BOUNDED_PROPERTY(double, basePressure, BasePressure, 0.0, 1.0, 1.0)

    // QVReshapeProcessorProtocol. An operation the engine refuses (a value that is not finite) is
    // logged and changes nothing.
    void refineWithCenter(pf::Point center, pf::Point direction) override;
    void reshapeWithCenter(pf::Point center, pf::Point direction) override;
    void pushLeftWithCenter(pf::Point center, pf::Point direction) override;
    void bloatWithCenter(pf::Point center, double scale) override;
    void reconstructWithCenter(pf::Point center) override;

    // The engine's brush for the factors: diameter fd × baseDiameter / max(W, H), density
    // fn × baseDensity, pressure fp × basePressure, with the input's size read now.
    MVReshapeBrushParams brushParamsWithFactors(double diameterFactor, double densityFactor,
                                                double pressureFactor) const;
    // A content point normalised per axis by the input's width and height.
    cv::Point2d normalizedPoint(pf::Point point) const;

    void resetMeshTexture();
    // The mesh becomes a copy of the texture (a snapshot of meshDisplacementTexture).
    void replaceMeshWithTexture(const std::shared_ptr<MVTexture>& mesh) { processor_->replaceMeshWithTexture(mesh); }
    // The engine's live mesh displacement texture (not a copy).
    const std::shared_ptr<MVTexture>& meshDisplacementTexture() const;
    bool hasMask() const { return maskTexture_ != nullptr; }

    void process() override;
    // MVScreenProcessing.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;
    // QVMaskOverlayDrawing: the mask in the current mask colour over the bound framebuffer;
    // nothing without a mask.
    void drawOverlayOnFramebufferWithSize(pf::Size framebufferSize, pf::Rect outputRect) override;
    // The base reset (no keys), then no displacement. The base parameters keep their values.
    void resetInputModelExceptKeys(const std::vector<std::string>& exceptKeys) override;

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    const std::shared_ptr<MVTexture>& maskTexture() const { return maskTexture_; }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    const std::shared_ptr<MVReshapeProcessor>& processor() const { return processor_; }
    const std::shared_ptr<MVMaskOverlayProcessor>& overlayProcessor() const { return overlayProcessor_; }

private:
    void createProcessors();
    // The engine's mask (1 − the freeze mask) after a change of the freeze mask.
    void updateFreedomMaskIfNeeded();
    void applyDrag(const char* tool, pf::Point center, cv::Point2d normalizedDirection, const Factors& factors);

    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> maskTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
    std::shared_ptr<MVReshapeProcessor> processor_;
    std::shared_ptr<MVMaskOverlayProcessor> overlayProcessor_;
    // Where the engine may move the mesh: all ones minus the freeze mask, made by freedomProcessor_
    // when the freeze mask's contents (its generation) changed.
    std::shared_ptr<MVTexture> onesTexture_;
    std::shared_ptr<MVTexture> freedomTexture_;
    std::shared_ptr<MVArithmeticProcessor> freedomProcessor_;
    std::string freedomMaskGeneration_;
};
