#pragma once

#include <cstdint>
#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

// Shapes of the dual mask; the values are what the program sees.
enum : std::uint64_t {
    // A disc of the diameter around the centre.
    MVDualMaskTypeRadial = 0,
    // Full on one side of the line through the centre (the side the normal points to).
    MVDualMaskTypeLinear = 1,
    // A band of the diameter's width along the line through the centre.
    MVDualMaskTypeMirror = 2,
    // Full everywhere.
    MVDualMaskTypeConstant = 3,
};

// Renders a parametric one-channel mask (values 0 to 1) into its output: a radial, linear, mirror or
// constant weight field placed by a centre and a diameter in output pixels, turned by an angle,
// softened by a spread and optionally inverted. Distances are measured in shorter sides of the
// output alike along both axes, and the edge of width about a fifth of the shorter side at spread
// 0 narrows to a hard edge at -1 and widens to four fifths at 1.
//
// The program computes the mask from its uniforms alone; its source texture is a pixel of its own,
// never the output (MVGeneratorSourceTexture).
class MVDualMaskProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVDualMaskProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("maskType", "center", "diameter", kMVDeclaredBoundedKeys, "angle", "invert")
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    // Callers make the output a one-byte red texture.
    explicit MVDualMaskProcessor(std::shared_ptr<MVTexture> output);

    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(std::uint64_t, maskType, MaskType, MVDualMaskTypeRadial, writeMaskType())
    // In output pixels; (NaN, NaN), the null vector, is stored and leaves the program as it was.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(MVVector2, center, Center, (MVVector2{}), writeCenter())
    // In output pixels; used by the radial and mirror shapes.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(double, diameter, Diameter, 0.0, updateDiameterWith(diameter()))
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, spread, Spread, -1.0, 1.0, 0.0)
    // Radians.
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(double, angle, Angle, 0.0, writeAngle())
    MV_PROPERTY_WITH_DEFAULT_AND_REACTION(bool, invert, Invert, false, writeInvert())
    // The flag has no range: its bounds are constants that are never used.
    bool minInvert() const { return false; }
    bool maxInvert() const { return false; }

    void setAspectRatioCorrectionWithSize(cv::Size2d size);
    // Writes "shift" for the current type: the diameter in shorter sides less one half for the
    // radial and mirror shapes, -0.5 for the linear one, nothing for the constant one.
    void updateDiameterWith(double diameter);
    // 1.5 s above 0, 0.49 s otherwise: [-1, 1] becomes [-0.49, 1.5].
    static double remapSpread(double spread);
    // A radial mask in the middle of the output, half its shorter side across.
    void setDefaultValues();

    // Names the variant of the program that draws the current type's shape alone.
    void preprocess() override;

private:
    void writeMaskType();
    void writeCenter();
    void writeAngle();
    void writeInvert();
};
