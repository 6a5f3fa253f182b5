#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

class MVColorGradient;

// One tone curve of the processor: `name()` (the stored 1 x 256 table), `setName(curve)` (checked,
// deep-copied, then the tone table is marked stale) and `defaultName()` (the identity). By name the
// curve reads and writes as an array of 256 integer levels, so that it travels through presets,
// JSON and stored editing history like any other value of the model.
#define MV_ADJUST_CURVE(name, Name, Label)                                                                             \
public:                                                                                                                \
    const cv::Mat_<uchar>& name() const {                                                                              \
        return name##_;                                                                                                \
    }                                                                                                                  \
    void set##Name(const cv::Mat_<uchar>& curve) {                                                                     \
        changeValue(#name, [&] {                                                                                       \
            storeCurve(name##_, curve, "[self validateCurve:" #name "]", Label " curve should be 1x256 CV_8U matrix"); \
        });                                                                                                            \
    }                                                                                                                  \
    cv::Mat_<uchar> default##Name() const {                                                                            \
        return defaultCurve();                                                                                         \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    cv::Mat_<uchar> name##_;                                                                                           \
    PF_DETAIL_MEMBER(name) {                                                                                           \
        d.property(                                                                                                    \
             #name, [](const pfSelf& o) { return arrayFromCurve(o.name()); },                                          \
             [](pfSelf& o, const pf::Array& levels) { o.set##Name(curveFromArray(levels)); })                          \
            .template validator<pf::Array>(#name,                                                                      \
                                           [](const pfSelf&, const pf::Array& levels) {                                \
                                               return curveStatus(levels,                                              \
                                                                  Label " curve should be 1x256 CV_8U matrix");        \
                                           })                                                                          \
            .property("default" #Name, [](const pfSelf& o) { return arrayFromCurve(o.default##Name()); })              \
            .mark(kMVStoredKeyMark, #name);                                                                            \
    }                                                                                                                  \
                                                                                                                       \
public:

// The engine's general tone and colour adjustment, in one GPU pass. The parameters become four
// CPU-built inputs of the program (a tone table, a details table, a split-toning gradient and a
// colour matrix), each rebuilt in `preprocess` only after a setter marked it stale, and numbers
// that the program takes as they are. Two textures derived from the input (the smoothed
// local-contrast difference of its luminance, MVLocalContrastDetails, and a half-size copy) are
// rebuilt only when the input's content changes.
//
// Subclasses that mask the result build the program through a factory of their own; the fragment
// program keeps the unchanged input colour in "color" for them.
class MVAdjustProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVAdjustProcessor, MVOneShotImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)

public:
    MVAdjustProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                      const MVProgramFactory& factory = *MVGPUImageProcessor::programFactory());

    // Lightens (up) or darkens (down) the tones by the weight of a brightness curve.
    PF_BOUNDED_PROPERTY(double, brightness, Brightness, -1.0, 1.0, 0.0, setNeedsToneLUTUpdate())
    // Steepens (up) or flattens (down) the tone curve by the weight of a contrast curve.
    PF_BOUNDED_PROPERTY(double, contrast, Contrast, -1.0, 1.0, 0.0, setNeedsToneLUTUpdate())
    // Scales the levels by 4^exposure.
    PF_BOUNDED_PROPERTY(double, exposure, Exposure, -1.0, 1.0, 0.0, setNeedsToneLUTUpdate())
    // Adds up to 255 levels either way.
    PF_BOUNDED_PROPERTY(double, offset, Offset, -1.0, 1.0, 0.0, setNeedsToneLUTUpdate())
    // The level taken as black, moved by this much of the full range.
    PF_BOUNDED_PROPERTY(double, blackPointShift, BlackPointShift, -1.0, 1.0, 0.0, writeBlackPoint())
    // The level taken as white, moved to 1 + this.
    PF_BOUNDED_PROPERTY(double, whitePointShift, WhitePointShift, -1.0, 1.0, 0.0, writeWhitePoint())
    // Applied to each colour channel after the base tone: the channel's own curve, then the grey
    // curve. Anything but a 1 x 256 table of one byte channel fails a parameter assertion.
    MV_ADJUST_CURVE(redCurve, RedCurve, "Red")
    MV_ADJUST_CURVE(greenCurve, GreenCurve, "Green")
    MV_ADJUST_CURVE(blueCurve, BlueCurve, "Blue")
    MV_ADJUST_CURVE(greyCurve, GreyCurve, "Grey")
    // A turn of the chroma plane by up to half a circle either way.
    PF_BOUNDED_PROPERTY(double, hue, Hue, -1.0, 1.0, 0.0, setNeedsTonalTransformUpdate())
    // Chroma times 1 + s below 0 (grey at -1) and 1 + 1.5 s above (2.5 at 1).
    PF_BOUNDED_PROPERTY(double, saturation, Saturation, -1.0, 1.0, 0.0, setNeedsTonalTransformUpdate())
    // Warms (up) or cools (down) the colours by a chroma shift of up to 0.3.
    PF_BOUNDED_PROPERTY(double, temperature, Temperature, -1.0, 1.0, 0.0, setNeedsTonalTransformUpdate())
    // Shifts the colours along the green-magenta axis by up to 0.3 either way.
    PF_BOUNDED_PROPERTY(double, tint, Tint, -1.0, 1.0, 0.0, setNeedsTonalTransformUpdate())
    // Weight of the local-contrast difference added back, times 4 in the program.
    PF_BOUNDED_PROPERTY(double, sharpen, Sharpen, 0.0, 1.0, 0.0, writeSharpen())
    // Brings out (up) or smooths (down) local detail; positive shadows add a tenth of theirs.
    PF_BOUNDED_PROPERTY(double, details, Details, -1.0, 1.0, 0.0, updateDetails())
    // Lifts (up) or deepens (down) the dark tones by the weight of a shadows curve.
    PF_BOUNDED_PROPERTY(double, shadows, Shadows, -1.0, 1.0, 0.0, setNeedsDetailsLUTUpdate(); updateDetails())
    // Blend towards the fill-light curve, which opens up the darks.
    PF_BOUNDED_PROPERTY(double, fillLight, FillLight, 0.0, 1.0, 0.0, setNeedsDetailsLUTUpdate())
    // Brightens (up) or holds back (down) the light tones by the weight of a highlights curve.
    PF_BOUNDED_PROPERTY(double, highlights, Highlights, -1.0, 1.0, 0.0, setNeedsDetailsLUTUpdate())
    // Strength of the split-toning colour in the darks (0 none).
    PF_BOUNDED_PROPERTY(double, darksSaturation, DarksSaturation, 0.0, 1.0, 0.0, setNeedsColorGradientUpdate())
    // Hue of the split-toning colour in the darks, once round the colour circle.
    PF_BOUNDED_PROPERTY(double, darksHue, DarksHue, 0.0, 1.0, 0.0, setNeedsColorGradientUpdate())
    // Strength of the split-toning colour in the lights (0 none).
    PF_BOUNDED_PROPERTY(double, lightsSaturation, LightsSaturation, 0.0, 1.0, 0.0, setNeedsColorGradientUpdate())
    // Hue of the split-toning colour in the lights, once round the colour circle.
    PF_BOUNDED_PROPERTY(double, lightsHue, LightsHue, 0.0, 1.0, 0.0, setNeedsColorGradientUpdate())
    // Moves the dark and light split-toning points together by up to 0.15.
    PF_BOUNDED_PROPERTY(double, balance, Balance, -1.0, 1.0, 0.0, setNeedsColorGradientUpdate())

    // Brings the derived textures and the stale tables up to date and picks the program variant
    // that leaves out the stages at their identity; every processing call runs it.
    void preprocess() override;

    // --- Table builders, each run by `preprocess` only when its flag is raised.
    // Brightness and contrast curves weighted against the identity by their magnitudes (contrast
    // first), then exposure and offset, saturating.
    cv::Mat_<uchar> applyTone() const;
    void updateToneLUT();
    // Fill light, then shadows, then highlights, written in place into `detailsLUT`.
    void updateDetailsLUT();
    void updateColorGradient();
    void updateTonalTransform();
    void updateLUTs();

    // The split-toning gradient of the current parameters.
    std::shared_ptr<MVColorGradient> colorGradient() const;
    // (YIQ to RGB) x scale x shift x rotation x (RGB to YIQ), column-major.
    glm::mat4 tonalTransform() const;

    // (hue 0..1, saturation, lightness) to (red, green, blue), through OpenCV's HLS conversion.
    static MVVector3 hslToRgb(MVVector3 hsl);
    static float remapSaturation(double saturation);
    static float remapTemperature(double temperature);
    static float remapTint(double tint);
    // round(a x (1 - w) + b x w) per entry, saturating.
    static cv::Mat_<uchar> blend(const cv::Mat_<uchar>& a, const cv::Mat_<uchar>& b, double w);
    // The fixed colour-space matrices, made once per process.
    static const glm::mat4& rgbToYIQ();
    static const glm::mat4& yiqToRGB();

    // Exactly one row of 256 entries.
    static bool validateCurve(const cv::Mat_<uchar>& curve);
    // Entry i = i.
    static cv::Mat_<uchar> defaultCurve();
    static std::shared_ptr<MVColorGradient> defaultColorGradient();

    // --- State, read by tests and subclasses.
    const std::shared_ptr<MVTexture>& toneLUTA() const { return toneLUTA_; }
    const std::shared_ptr<MVTexture>& toneLUTB() const { return toneLUTB_; }
    bool shouldUseToneLUTTextureB() const { return shouldUseToneLUTTextureB_; }
    // The tone table spread over 256 x 256 texels for draws at the input's own levels: texel
    // (x, y) holds the red tone of level x, the green tone of level y and the blue tone of level x,
    // so one fetch at (red, green) reads two channels. Written only when such a draw needs it,
    // alternately into two textures; none before the first.
    const std::shared_ptr<MVTexture>& toneLevelPairs() const { return toneLevelPairs_[toneLevelPairsTurn_]; }
    // The pairs of a 1 x 256 RGBA tone table.
    static cv::Mat toneLevelPairsForTable(const cv::Mat& table);
    // Created on first use and bound under its sampler name then.
    const std::shared_ptr<MVTexture>& detailsLUT();
    const std::shared_ptr<MVTexture>& colorGradientTexture();
    bool shouldUpdateToneLUT() const { return shouldUpdateToneLUT_; }
    bool shouldUpdateDetailsLUT() const { return shouldUpdateDetailsLUT_; }
    bool shouldUpdateColorGradient() const { return shouldUpdateColorGradient_; }
    bool shouldUpdateTonalTransform() const { return shouldUpdateTonalTransform_; }
    const std::string& inputTextureGenerationID() const { return inputTextureGenerationID_; }

    void setNeedsToneLUTUpdate() { shouldUpdateToneLUT_ = true; }
    void setNeedsDetailsLUTUpdate() { shouldUpdateDetailsLUT_ = true; }
    void setNeedsColorGradientUpdate() { shouldUpdateColorGradient_ = true; }
    void setNeedsTonalTransformUpdate() { shouldUpdateTonalTransform_ = true; }

    // The curve of a model value (256 integer levels); anything else gives an empty curve, which
    // the curve setters refuse.
    static cv::Mat_<uchar> curveFromArray(const pf::Array& levels);
    static pf::Array arrayFromCurve(const cv::Mat_<uchar>& curve);

protected:
    // Hands the variant that reads the tone table at the input's levels the current pairs.
    std::shared_ptr<MVTextureDrawer> drawingDrawer() override;

private:
    void createColorGradientTextures();
    void setDefaultCurves();
    void updateInputDerivedTexturesIfNecessary();
    void createDetailsTexture(const std::shared_ptr<MVTexture>& input);
    void createLowResolutionTexture(const std::shared_ptr<MVTexture>& input);
    // detailsBoost = 0.1 x max(shadows, 0) + 0.9 x details.
    void updateDetails();
    void writeBlackPoint();
    void writeWhitePoint();
    void writeSharpen();
    void updateProgramDefines();
    void storeCurve(cv::Mat_<uchar>& field, const cv::Mat_<uchar>& curve, const char* condition, const char* message);
    static pf::Status curveStatus(const pf::Array& levels, const char* message);

    std::shared_ptr<MVTexture> toneLUTA_;
    std::shared_ptr<MVTexture> toneLUTB_;
    std::shared_ptr<MVTexture> toneLevelPairs_[2];
    int toneLevelPairsTurn_ = 0;
    // The tone table last written, and whether the pairs still show an older one.
    cv::Mat toneTable_;
    bool toneLevelPairsAreStale_ = true;
    std::shared_ptr<MVTexture> detailsLUT_;
    std::shared_ptr<MVTexture> colorGradientTexture_;
    bool shouldUseToneLUTTextureB_ = false;
    bool shouldUpdateToneLUT_ = false;
    bool shouldUpdateDetailsLUT_ = false;
    bool shouldUpdateColorGradient_ = false;
    bool shouldUpdateTonalTransform_ = false;
    // Whether each table, as last written, maps every level to itself.
    bool toneLUTIsIdentity_ = true;
    bool detailsLUTIsIdentity_ = true;
    bool colorGradientIsIdentity_ = true;
    std::string inputTextureGenerationID_;
};
