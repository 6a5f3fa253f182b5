#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"

// One of the eighteen parameters: -1 to 1, default 0; a change writes the uniform of the same name
// with the value remapped.
#define MV_SELECTIVE_ADJUST_PARAMETER(name, Name, remap) \
    PF_BOUNDED_PROPERTY(double, name, Name, -1.0, 1.0, 0.0, writeUniform(#name, remap(name())))

// Saturation, luminance and hue changed separately for six colour ranges (red, orange, yellow,
// green, cyan and blue) in one pass. A pixel's hue, read from an HSV copy of the input, weighs the
// ranges: each range's weight is 1 at its hue (0, 30, 60, 120, 180 and 240 degrees) and falls
// linearly to 0 at its neighbours', so the weights always sum to 1 (magenta is half blue, half
// red). The weighted factors and offset apply to the pixel's own HSV, and greys, which have no
// hue, keep their luminance. The HSV copy is made again only when the input's content changed.
//
// The hue comes from the 8-bit copy, so the weighted factors take one of 256 values each: on
// OpenGL ES 3, which samples float textures, they are worked out here when a slider moves, into a
// 256-entry float table read by the program specialised with MV_RANGE_TABLE (one fetch instead of
// six weights and three weighted sums a pixel). An opaque RGBA8 input also gets its colour packed
// with its hue byte, (R, G, B, hue) in one texture of the input's size, from which the program
// specialised with MV_PACKED_COLOR draws instead of from the input and the HSV copy: one texture
// read per pixel fewer, for four bytes per input pixel more (48 MB for 12 megapixels), made with
// the HSV copy.
class MVSelectiveAdjustProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVSelectiveAdjustProcessor, MVOneShotImageProcessor)

public:
    MVSelectiveAdjustProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    MV_SELECTIVE_ADJUST_PARAMETER(redSaturation, RedSaturation, remapSaturation)
    MV_SELECTIVE_ADJUST_PARAMETER(redLuminance, RedLuminance, remapLuminance)
    MV_SELECTIVE_ADJUST_PARAMETER(redHue, RedHue, remapHue)
    MV_SELECTIVE_ADJUST_PARAMETER(orangeSaturation, OrangeSaturation, remapSaturation)
    MV_SELECTIVE_ADJUST_PARAMETER(orangeLuminance, OrangeLuminance, remapLuminance)
    MV_SELECTIVE_ADJUST_PARAMETER(orangeHue, OrangeHue, remapHue)
    MV_SELECTIVE_ADJUST_PARAMETER(yellowSaturation, YellowSaturation, remapSaturation)
    MV_SELECTIVE_ADJUST_PARAMETER(yellowLuminance, YellowLuminance, remapLuminance)
    MV_SELECTIVE_ADJUST_PARAMETER(yellowHue, YellowHue, remapHue)
    MV_SELECTIVE_ADJUST_PARAMETER(greenSaturation, GreenSaturation, remapSaturation)
    MV_SELECTIVE_ADJUST_PARAMETER(greenLuminance, GreenLuminance, remapLuminance)
    MV_SELECTIVE_ADJUST_PARAMETER(greenHue, GreenHue, remapHue)
    MV_SELECTIVE_ADJUST_PARAMETER(cyanSaturation, CyanSaturation, remapSaturation)
    MV_SELECTIVE_ADJUST_PARAMETER(cyanLuminance, CyanLuminance, remapLuminance)
    MV_SELECTIVE_ADJUST_PARAMETER(cyanHue, CyanHue, remapHue)
    MV_SELECTIVE_ADJUST_PARAMETER(blueSaturation, BlueSaturation, remapSaturation)
    MV_SELECTIVE_ADJUST_PARAMETER(blueLuminance, BlueLuminance, remapLuminance)
    MV_SELECTIVE_ADJUST_PARAMETER(blueHue, BlueHue, remapHue)

    // 1 + x below 0, 1 + 1.5 x above: a factor from 0 to 2.5.
    static double remapSaturation(double x) { return x < 0 ? 1 + x : 1 + 1.5 * x; }
    // 1.5^x: from 2/3 to 1.5.
    static double remapLuminance(double x);
    // A hue offset of a quarter turn either way.
    static double remapHue(double x) { return 0.25 * x; }

    void setDefaultValues();
    void preprocess() override;
    void convertInputToHSVIfNeeded();
    // Entry i: the saturation factor, luminance factor and hue offset of the hue byte i, weighted
    // as the full program weighs them, from the current uniforms; alpha 1.
    cv::Mat rangeFactorsTable() const;
    // (R, G, B, hue byte) of an opaque RGBA8 input and its HSV copy, or none for any other input.
    std::shared_ptr<MVTexture> createPackedColorTexture(const std::shared_ptr<MVTexture>& hsv) const;
    // Whether draws read the packed texture (see above); none before the first processing.
    const std::shared_ptr<MVTexture>& packedColorTexture() const { return packedColor_; }
    const std::string& hsvTextureGenerationID() const { return hsvTextureGenerationID_; }
    void setHsvTextureGenerationID(std::string generationID) { hsvTextureGenerationID_ = std::move(generationID); }

protected:
    // Hands the variant that reads the factor table the current table, and the packed variant its
    // source.
    std::shared_ptr<MVTextureDrawer> drawingDrawer() override;

private:
    void writeUniform(const char* name, double value) {
        setObjectForKeyedSubscript(pf::Value(value), name);
        rangeFactorsAreStale_ = true;
    }
    void updateProgramDefines();

    std::string hsvTextureGenerationID_;
    std::shared_ptr<MVTexture> packedColor_;
    // Written only when a draw with the table needs it, alternately into two textures: the draw
    // before may still sample the other one.
    std::shared_ptr<MVTexture> rangeFactors_[2];
    int rangeFactorsTurn_ = 0;
    bool rangeFactorsAreStale_ = true;
};
