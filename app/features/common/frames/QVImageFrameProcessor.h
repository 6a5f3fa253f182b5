#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"
#include "app/features/common/frames/QVImageFrame.h"

// Draws one layer of a decorative frame (a QVImageFrame) from the input into the output in one
// pass of QVImageFrameFsh, whose holder defines what each frame type, width factor, colour and
// alpha does. The frame processor of the frame features stacks these: the first layer reads its
// input, later ones read and write its output (drawing in place, readColorFromOutput; the engine
// hands such a pass a copy of its output to read).
//
// Promises:
//   - the aspect ratio and the repetition factor are fixed at creation from the input size:
//     r = max(a, 1 / a) for a = width / height, and the factor is (r - 2/3) * 3 rounded to the
//     nearest whole number, halves away from zero (1 square, 2 for 4:3, 3 for 3:2 and 16:9);
//   - an image frame is checked before it is stored (parameter assertions, nothing changes on a
//     failure): base and base mask square; for frame type 3 the frame mask has the output's
//     proportions exactly, for any other type it is square;
//   - every parameter is range-checked (parameter assertions) and sent to the program at once;
//   - used on the thread whose GL context made it; no locking of its own.
class QVImageFrameProcessor : public MVOneShotImageProcessor {
    PF_CLASS(QVImageFrameProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredBoundedKeys)
    // The default frame covers the whole input in black.
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    QVImageFrameProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                          const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    // A processor of class P over the other's input and output with its width factor, colour and
    // both alphas; the image frame (and any tile settings) start at their defaults.
    template <class P = QVImageFrameProcessor>
    static std::shared_ptr<P> processorWithImageFrameProcessor(const QVImageFrameProcessor& other) {
        auto processor = std::make_shared<P>(other.inputTexture(), other.outputTexture());
        processor->copyParametersOf(other);
        return processor;
    }

    PF_BOUNDED_PROPERTY(double, widthFactor, WidthFactor, 0.85, 1.5, 1.0,
                        writeUniform("frameWidthFactor", pf::Value(widthFactor())))
    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{0, 0, 0}),
                        writeUniform("frameColor", valueWithMVVector3(color())))
    PF_BOUNDED_PROPERTY(double, globalBaseMaskAlpha, GlobalBaseMaskAlpha, 0.0, 1.0, 1.0,
                        writeUniform("globalBaseMaskAlpha", pf::Value(globalBaseMaskAlpha())))
    PF_BOUNDED_PROPERTY(double, globalFrameMaskAlpha, GlobalFrameMaskAlpha, 0.0, 1.0, 1.0,
                        writeUniform("globalFrameMaskAlpha", pf::Value(globalFrameMaskAlpha())))

    const std::shared_ptr<QVImageFrame>& imageFrame() const { return imageFrame_; }
    // Checks the frame, stores it, makes its three textures the processor's auxiliary textures
    // and sends its type and mapping switch.
    virtual void setImageFrame(std::shared_ptr<QVImageFrame> imageFrame);
    void assertImageFrameCorrectness(const QVImageFrame& imageFrame) const;
    virtual void assertBaseCorrectnessForImageFrame(const QVImageFrame& imageFrame) const;
    virtual void assertFrameMaskCorrectnessForImageFrame(const QVImageFrame& imageFrame) const;

    double aspectRatio() const { return aspectRatio_; }
    double repetitionFactor() const { return repetitionFactor_; }
    static double repetitionFactorForSize(cv::Size2d size);
    // Whether the pass draws in place (input and output the same texture).
    bool readsColorFromOutput() const;
    // The program variant for the current frame and parameters: only the frame type's own mask
    // read, and no base reads where the base cannot show.
    std::vector<std::string> programDefinesForCurrentFrame() const;
    void preprocess() override;

protected:
    void writeUniform(const char* name, const pf::Value& value) { setObjectForKeyedSubscript(value, name); }
    void copyParametersOf(const QVImageFrameProcessor& other);

private:
    void setAspectRatioUniforms();

    std::shared_ptr<QVImageFrame> imageFrame_;
    double aspectRatio_ = 1;
    double repetitionFactor_ = 1;
};
