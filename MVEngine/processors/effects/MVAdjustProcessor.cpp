/*
 * Computes what the adjust shader needs from the model's values. Sharpening, details and the black
 * and white points become plain uniforms; tone, details and split toning are baked into 256-entry
 * tables; saturation, temperature, tint and hue fold into one matrix. Changes only raise flags for
 * the tables and the matrix, and preprocess rebuilds what is flagged before a draw. Each rebuild
 * also notes whether its table is an identity, from which the program defines are chosen, so that
 * neutral stages can be left out. drawingDrawer then supplies the extra texture that one of those
 * shader variants reads.
 */
#include "MVEngine/processors/effects/MVAdjustProcessor.h"

#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVAdjustFsh.h"
#include "MVEngine/processors/filters/MVBicubicResizeProcessor.h"
#include "MVEngine/processors/effects/MVLocalContrastDetails.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVCurve.h"
#include "MVKit/MVAssert.h"
#include "platform/runtime/RuntimeError.h"

namespace {

constexpr int kTableSize = 256;

// A matrix written as its rows acting on column vectors; GLM keeps columns.
glm::mat4 matrixWithRows(const float (&rows)[4][4]) {
    glm::mat4 m(0.0f);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) m[column][row] = rows[row][column];
    return m;
}

// The curve of `positive` when the value is at or above the default, else of `negative`, weighted
// against the identity by the value's magnitude in single precision.
cv::Mat_<uchar> weightedCurve(double value, double defaultValue, const cv::Mat_<uchar>& positive,
                              const cv::Mat_<uchar>& negative) {
    // The sign only picks the curve and the magnitude is the weight. With a default of 0, a value
    // of -0.25 takes the negative curve: if that maps level 100 to 60, the result is 0.75 * 100 +
    // 0.25 * 60 = 90.
    const float weight = static_cast<float>(std::abs(value));
    return MVAdjustProcessor::blend(MVCurve::identity(), value >= defaultValue ? positive : negative, weight);
}

// Composes two tables: entry i of the result is table[source[i]], so the source applies first. If
// the source takes 10 to 20 and the table takes 20 to 35, the result takes 10 to 35.
cv::Mat_<uchar> lookUp(const cv::Mat_<uchar>& source, const cv::Mat_<uchar>& table) {
    cv::Mat_<uchar> result;
    cv::LUT(source, table, result);
    return result;
}

// The shader reads tables only at texel centres and interpolates between entries itself, so the
// texture unit does not filter: a nearest fetch reads one texel where a linear one reads four.
std::shared_ptr<MVTexture> tableTexture(std::shared_ptr<MVTexture> texture) {
    texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
    return texture;
}

// Whether every listed channel of a 1 x 256 table holds its own index.
bool adjustTableIsIdentity(const cv::Mat& table, int channels) {
    if (table.rows != 1 || table.cols != kTableSize || table.depth() != CV_8U || table.channels() < channels)
        return false;
    for (int i = 0; i < kTableSize; ++i)
        for (int c = 0; c < channels; ++c)
            if (table.ptr<uchar>(0)[i * table.channels() + c] != i) return false;
    return true;
}

}  // namespace

MVAdjustProcessor::MVAdjustProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                     const MVProgramFactory& factory)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVAdjustFsh::source(), std::move(input),
                              std::move(output), factory) {
    createColorGradientTextures();
    setDefaultCurves();
    // The curves are left out of the reset because setDefaultCurves has just filled them.
    resetInputModelExceptKeys({"redCurve", "greenCurve", "blueCurve", "greyCurve"});
}

// --- Curves.

bool MVAdjustProcessor::validateCurve(const cv::Mat_<uchar>& curve) {
    return curve.rows == 1 && curve.cols == kTableSize;
}

cv::Mat_<uchar> MVAdjustProcessor::defaultCurve() {
    // A copy: each curve of the processor is its own table.
    return MVCurve::identity().clone();
}

void MVAdjustProcessor::setDefaultCurves() {
    greyCurve_ = defaultCurve();
    redCurve_ = defaultCurve();
    greenCurve_ = defaultCurve();
    blueCurve_ = defaultCurve();
}

void MVAdjustProcessor::storeCurve(cv::Mat_<uchar>& field, const cv::Mat_<uchar>& curve, const char* condition,
                                   const char* message) {
    if (!validateCurve(curve)) MVRaiseParameterAssertion(condition, __PRETTY_FUNCTION__, __FILE__, __LINE__, message);
    // Assigning a cv::Mat shares its pixels, so without the clone a later write by the caller
    // would change the curve without flagging the tone table.
    field = curve.clone();
    setNeedsToneLUTUpdate();
}

// Any fault gives an empty matrix, which validateCurve rejects; curveStatus relies on this to
// report bad input without raising.
cv::Mat_<uchar> MVAdjustProcessor::curveFromArray(const pf::Array& levels) {
    if (levels.size() != kTableSize) return {};
    cv::Mat_<uchar> curve(1, kTableSize);
    for (int i = 0; i < kTableSize; ++i) {
        const pf::Value& level = levels[static_cast<std::size_t>(i)];
        if (!level.isNumber()) return {};
        const double value = level.doubleValue();
        // Written as a negated range test so that NaN fails too. It must come before the cast,
        // since converting an out-of-range double to uchar is undefined.
        if (!(value >= 0 && value <= 255) || value != std::floor(value)) return {};
        curve(0, i) = static_cast<uchar>(value);
    }
    return curve;
}

pf::Array MVAdjustProcessor::arrayFromCurve(const cv::Mat_<uchar>& curve) {
    pf::Array levels;
    for (int i = 0; i < curve.cols; ++i) levels.push_back(pf::Value(static_cast<long long>(curve(0, i))));
    return levels;
}

pf::Status MVAdjustProcessor::curveStatus(const pf::Array& levels, const char* message) {
    if (validateCurve(curveFromArray(levels))) return {};
    return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, message);
}

// --- Uniforms written at set time.

void MVAdjustProcessor::writeBlackPoint() {
    setObjectForKeyedSubscript(pf::Value(blackPointShift()), MVAdjustFsh::blackPoint());
}

void MVAdjustProcessor::writeWhitePoint() {
    // The uniform is the white level itself, not the shift, so a shift of 0 writes 1.
    setObjectForKeyedSubscript(pf::Value(1 + whitePointShift()), MVAdjustFsh::whitePoint());
}

void MVAdjustProcessor::writeSharpen() {
    setObjectForKeyedSubscript(pf::Value(4 * sharpen()), MVAdjustFsh::sharpen());
}

void MVAdjustProcessor::updateDetails() {
    setObjectForKeyedSubscript(pf::Value(0.1 * std::max(shadows(), 0.0) + 0.9 * details()),
                               MVAdjustFsh::detailsBoost());
}

// --- Textures.

std::shared_ptr<MVColorGradient> MVAdjustProcessor::defaultColorGradient() {
    return MVColorGradient::identityGradient();
}

// Fills the two tone table buffers, not the split toning texture. The identity gradient serves to
// allocate them at 256 entries, and updateToneLUT overwrites them in turn.
void MVAdjustProcessor::createColorGradientTextures() {
    toneLUTA_ = tableTexture(defaultColorGradient()->textureWithSamplingPoints(kTableSize));
    toneLUTB_ = tableTexture(defaultColorGradient()->textureWithSamplingPoints(kTableSize));
}

// Created and bound on first use; updateDetailsLUT later rewrites the same texture in place, so
// the binding stays valid.
const std::shared_ptr<MVTexture>& MVAdjustProcessor::detailsLUT() {
    if (!detailsLUT_) {
        detailsLUT_ = tableTexture(MVTexture::textureWithImage(MVCurve::identity()));
        setAuxiliaryTexture(detailsLUT_, MVAdjustFsh::detailsLUT());
    }
    return detailsLUT_;
}

const std::shared_ptr<MVTexture>& MVAdjustProcessor::colorGradientTexture() {
    if (!colorGradientTexture_) {
        colorGradientTexture_ = tableTexture(defaultColorGradient()->textureWithSamplingPoints(kTableSize));
        setAuxiliaryTexture(colorGradientTexture_, MVAdjustFsh::colorGradientTexture());
    }
    return colorGradientTexture_;
}

// The defines come last because they read the identity flags that updateLUTs refreshes; chosen
// earlier, they would describe the previous tables.
void MVAdjustProcessor::preprocess() {
    updateInputDerivedTexturesIfNecessary();
    updateLUTs();
    updateProgramDefines();
}

void MVAdjustProcessor::updateProgramDefines() {
    std::vector<std::string> defines;
    const bool noSharpen = sharpen() == 0;
    // Has to stay the same expression as in updateDetails, or the stage could be dropped while its
    // uniform is not zero.
    const bool noDetails = 0.1 * std::max(shadows(), 0.0) + 0.9 * details() == 0;
    const bool noPoints = blackPointShift() == 0 && whitePointShift() == 0;
    if (noSharpen) defines.emplace_back("MV_NO_SHARPEN");
    if (noDetails) defines.emplace_back("MV_NO_DETAILS");
    if (noPoints) defines.emplace_back("MV_NO_POINTS");
    if (detailsLUTIsIdentity_) defines.emplace_back("MV_NO_DETAILS_LUT");
    // The gradient plays no part in this choice, since it is applied after the tone table.
    // Exposure 0.5 with all else neutral, for example, selects the variant that reads at levels.
    if (toneLUTIsIdentity_)
        defines.emplace_back("MV_NO_TONE_LUT");
    else if (noSharpen && noDetails && noPoints && detailsLUTIsIdentity_)
        // Nothing has moved the input off its 8-bit levels when the tone table reads it.
        defines.emplace_back("MV_TONE_AT_LEVELS");
    if (colorGradientIsIdentity_) defines.emplace_back("MV_NO_COLOR_GRADIENT");
    setProgramDefines(std::move(defines));
}

void MVAdjustProcessor::updateInputDerivedTexturesIfNecessary() {
    const auto& input = inputTexture();
    const auto& textures = auxiliaryTextures();
    // The generation alone is not enough: both textures must also be bound, which makes the first
    // call build them whatever the stored number is.
    if (inputTextureGenerationID_ == input->generationID() && textures.count(MVAdjustFsh::detailsTexture()) &&
        textures.count(MVAdjustFsh::lowResolutionSourceTexture()))
        return;
    inputTextureGenerationID_ = input->generationID();
    createDetailsTexture(input);
    createLowResolutionTexture(input);
}

void MVAdjustProcessor::createDetailsTexture(const std::shared_ptr<MVTexture>& input) {
    setAuxiliaryTexture(MVLocalContrastDetails::differenceTextureForInput(input), MVAdjustFsh::detailsTexture());
}

void MVAdjustProcessor::createLowResolutionTexture(const std::shared_ptr<MVTexture>& input) {
    // Never narrower than a texel, however thin the input.
    const cv::Size2d size(std::max(1.0, std::ceil(0.5 * input->size().width)),
                          std::max(1.0, std::ceil(0.5 * input->size().height)));
    auto lowResolution = MVTexture::byteRGBATextureWithSize(size);
    MVBicubicResizeProcessor(input, lowResolution).process();
    setAuxiliaryTexture(lowResolution, MVAdjustFsh::lowResolutionSourceTexture());
}

// Each flag is cleared only after its update returns, so an update that throws is tried again at
// the next draw.
void MVAdjustProcessor::updateLUTs() {
    if (shouldUpdateToneLUT_) {
        updateToneLUT();
        shouldUpdateToneLUT_ = false;
    }
    if (shouldUpdateDetailsLUT_) {
        updateDetailsLUT();
        shouldUpdateDetailsLUT_ = false;
    }
    if (shouldUpdateColorGradient_) {
        updateColorGradient();
        shouldUpdateColorGradient_ = false;
    }
    if (shouldUpdateTonalTransform_) {
        updateTonalTransform();
        shouldUpdateTonalTransform_ = false;
    }
}

// --- Tables.

cv::Mat_<uchar> MVAdjustProcessor::blend(const cv::Mat_<uchar>& a, const cv::Mat_<uchar>& b, double w) {
    // Rounds and saturates to 8 bits, so a weight outside 0 to 1 extrapolates but cannot wrap
    // around.
    cv::Mat_<uchar> result;
    cv::addWeighted(a, 1 - w, b, w, 0, result);
    return result;
}

cv::Mat_<uchar> MVAdjustProcessor::applyTone() const {
    const cv::Mat_<uchar> contrastCurve =
        weightedCurve(contrast(), defaultContrast(), MVCurve::positiveContrast(), MVCurve::negativeContrast());
    const cv::Mat_<uchar> brightnessCurve =
        weightedCurve(brightness(), defaultBrightness(), MVCurve::positiveBrightness(), MVCurve::negativeBrightness());
    // Contrast applies first and brightness reads its output.
    cv::Mat_<uchar> tone = lookUp(contrastCurve, brightnessCurve);
    // Exposure multiplies by a power of four and offset then adds a share of the full range,
    // saturating at both ends. At exposure 0.5 the factor is 2: level 100 becomes 200, and level
    // 200 becomes 255.
    tone.convertTo(tone, CV_8U, std::pow(4.0, exposure()), 255 * offset());
    return tone;
}

void MVAdjustProcessor::updateToneLUT() {
    const cv::Mat_<uchar> tone = applyTone();
    // The channel's own curve applies before the grey curve they share. Alpha is a constant 255,
    // which is why the identity check below covers three channels only.
    const cv::Mat channels[] = {
        lookUp(lookUp(tone, redCurve()), greyCurve()), lookUp(lookUp(tone, greenCurve()), greyCurve()),
        lookUp(lookUp(tone, blueCurve()), greyCurve()), cv::Mat(1, kTableSize, CV_8U, cv::Scalar(255))};
    cv::Mat table;
    cv::merge(channels, 4, table);
    toneLUTIsIdentity_ = adjustTableIsIdentity(table, 3);
    toneTable_ = table;
    toneLevelPairsAreStale_ = true;

    // The draw before this one may still sample the other buffer.
    const std::shared_ptr<MVTexture>& target = shouldUseToneLUTTextureB_ ? toneLUTB_ : toneLUTA_;
    // The table has to match the mapped image in size and type, because copyTo otherwise
    // reallocates the matrix rather than filling the mapped memory.
    target->mappedImageForWriting([&](cv::Mat* image, bool) { table.copyTo(*image); });
    setAuxiliaryTexture(target, MVAdjustFsh::toneLUT());
    shouldUseToneLUTTextureB_ = !shouldUseToneLUTTextureB_;
}

// Spreads the 1 x 256 table over a square: red and blue follow the column, green follows the row.
// The texel at column 10, row 20 holds red of 10, green of 20 and blue of 10, so one fetch can
// resolve two channels with independent levels.
cv::Mat MVAdjustProcessor::toneLevelPairsForTable(const cv::Mat& table) {
    MVParameterAssert(table.type() == CV_8UC4 && table.rows == 1 && table.cols == kTableSize);
    cv::Mat pairs(kTableSize, kTableSize, CV_8UC4);
    const auto* entries = table.ptr<cv::Vec4b>(0);
    for (int y = 0; y < kTableSize; ++y) {
        auto* row = pairs.ptr<cv::Vec4b>(y);
        for (int x = 0; x < kTableSize; ++x) row[x] = cv::Vec4b(entries[x][0], entries[y][1], entries[x][2], 255);
    }
    return pairs;
}

std::shared_ptr<MVTextureDrawer> MVAdjustProcessor::drawingDrawer() {
    std::shared_ptr<MVTextureDrawer> drawing = MVOneShotImageProcessor::drawingDrawer();
    // Only a variant drawer can need the pairs, and before the first tone update there is no table
    // to build them from.
    if (drawing == drawer() || toneTable_.empty()) return drawing;
    const auto variant = std::dynamic_pointer_cast<MVRectDrawer>(drawing);
    if (!variant || !variant->program()->containsUniform(MVAdjustFsh::toneLevelPairs())) return drawing;
    // Built here rather than in updateToneLUT, so the 65,536 entries are computed only when a
    // variant that reads them is about to draw, however often the table changed before.
    if (toneLevelPairsAreStale_) {
        // The draw before this one may still sample the current pairs.
        const int turn = toneLevelPairs_[toneLevelPairsTurn_] ? 1 - toneLevelPairsTurn_ : toneLevelPairsTurn_;
        if (!toneLevelPairs_[turn])
            toneLevelPairs_[turn] = tableTexture(MVTexture::byteRGBATextureWithSize({kTableSize, kTableSize}));
        const cv::Mat pairs = toneLevelPairsForTable(toneTable_);
        toneLevelPairs_[turn]->mappedImageForWriting([&](cv::Mat* image, bool) { pairs.copyTo(*image); });
        toneLevelPairsTurn_ = turn;
        toneLevelPairsAreStale_ = false;
    }
    // Bound on each call, not only after a rebuild, because the drawer returned may be a different
    // variant from last time.
    variant->setAuxiliaryTexture(toneLevelPairs_[toneLevelPairsTurn_], MVAdjustFsh::toneLevelPairs());
    return drawing;
}

void MVAdjustProcessor::updateDetailsLUT() {
    const cv::Mat_<uchar> shadowsCurve =
        weightedCurve(shadows(), defaultShadows(), MVCurve::positiveShadows(), MVCurve::negativeShadows());
    const cv::Mat_<uchar> highlightsCurve =
        weightedCurve(highlights(), defaultHighlights(), MVCurve::positiveHighlights(), MVCurve::negativeHighlights());
    const cv::Mat_<uchar> fill = blend(MVCurve::identity(), MVCurve::fillLight(), fillLight());
    // Fill light applies first, then shadows, then highlights, each reading the levels the one
    // before produced.
    const cv::Mat_<uchar> table = lookUp(lookUp(fill, shadowsCurve), highlightsCurve);
    detailsLUTIsIdentity_ = adjustTableIsIdentity(table, 1);
    detailsLUT()->mappedImageForWriting([&](cv::Mat* image, bool) { table.copyTo(*image); });
}

MVVector3 MVAdjustProcessor::hslToRgb(MVVector3 hsl) {
    // OpenCV wants hue in degrees for float images, and lightness before saturation, hence z ahead
    // of y. A hue of 0.5 becomes 180.
    const cv::Mat hls(1, 1, CV_32FC3, cv::Scalar(hsl.x * 360.0f, hsl.z, hsl.y));
    cv::Mat rgb;
    cv::cvtColor(hls, rgb, cv::COLOR_HLS2RGB);
    const cv::Vec3f c = rgb.at<cv::Vec3f>(0, 0);
    return {c[0], c[1], c[2]};
}

std::shared_ptr<MVColorGradient> MVAdjustProcessor::colorGradient() const {
    // Balance slides both middle points together: 0 puts them at 0.35 and 0.65, 1 at 0.5 and 0.8.
    // Each colour's lightness equals its position, so with both saturations at 0 the points lie on
    // the straight line from black to white and nothing is toned.
    const double middle = 0.15 * balance() + 0.5;
    const double dark = middle - 0.15, light = middle + 0.15;
    const auto f = [](double v) { return static_cast<float>(v); };
    const MVVector3 darkColor = hslToRgb({f(darksHue()), f(0.5 * darksSaturation()), f(dark)});
    const MVVector3 lightColor = hslToRgb({f(lightsHue()), f(0.5 * lightsSaturation()), f(light)});
    const MVVector3 topColor = hslToRgb({f(lightsHue()), f(0.5 * lightsSaturation()), f(1 - 0.1 * lightsSaturation())});
    return std::make_shared<MVColorGradient>(
        MVColorGradient::ControlPoints{MVColorGradientControlPoint::controlPointWithPosition(0, MVVector3{0, 0, 0}),
                                       MVColorGradientControlPoint::controlPointWithPosition(dark, darkColor),
                                       MVColorGradientControlPoint::controlPointWithPosition(light, lightColor),
                                       MVColorGradientControlPoint::controlPointWithPosition(1, topColor)});
}

void MVAdjustProcessor::updateColorGradient() {
    const auto gradient = colorGradient();
    colorGradientIsIdentity_ = adjustTableIsIdentity(gradient->matWithSamplingPoints(kTableSize), 3);
    // A fresh texture replaces the old one instead of being written over it, so it has to be bound
    // again.
    colorGradientTexture_ = tableTexture(gradient->textureWithSamplingPoints(kTableSize));
    setAuxiliaryTexture(colorGradientTexture_, MVAdjustFsh::colorGradientTexture());
}

// The two sides have different slopes but meet at 1: -1 gives 0 (grey), 0 gives 1 (unchanged) and
// 1 gives 2.5.
float MVAdjustProcessor::remapSaturation(double saturation) {
    return static_cast<float>(saturation < 0 ? 1 + saturation : 1 + 1.5 * saturation);
}

float MVAdjustProcessor::remapTemperature(double temperature) {
    return static_cast<float>(0.3 * temperature);
}

float MVAdjustProcessor::remapTint(double tint) {
    return static_cast<float>(0.3 * tint);
}

const glm::mat4& MVAdjustProcessor::rgbToYIQ() {
    static const glm::mat4 matrix = matrixWithRows(
        {{0.299f, 0.587f, 0.114f, 0}, {0.596f, -0.274f, -0.322f, 0}, {0.212f, -0.523f, 0.311f, 0}, {0, 0, 0, 1}});
    return matrix;
}

const glm::mat4& MVAdjustProcessor::yiqToRGB() {
    static const glm::mat4 matrix =
        matrixWithRows({{1, 0.9563f, 0.621f, 0}, {1, -0.2721f, -0.6474f, 0}, {1, -1.107f, 1.7046f, 0}, {0, 0, 0, 1}});
    return matrix;
}

glm::mat4 MVAdjustProcessor::tonalTransform() const {
    const float t = remapTemperature(temperature());
    const float n = remapTint(tint());
    const float s = remapSaturation(saturation());
    // A hue of 1 is half a turn; 0.5 is a quarter turn, which takes (I, Q) to (-Q, I).
    const float angle = static_cast<float>(hue() * std::numbers::pi);
    const float c = std::cos(angle), d = std::sin(angle);

    const glm::mat4 rotation = matrixWithRows({{1, 0, 0, 0}, {0, c, -d, 0}, {0, d, c, 0}, {0, 0, 0, 1}});
    const glm::mat4 shift = matrixWithRows({{1, 0, 0, 0}, {0, 1, 0, t}, {0, 0, 1, n}, {0, 0, 0, 1}});
    const glm::mat4 scale = matrixWithRows({{1, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}});
    return yiqToRGB() * scale * shift * rotation * rgbToYIQ();
}

void MVAdjustProcessor::updateTonalTransform() {
    // The matrix goes out as a uniform, so unlike the tables it needs neither a texture nor a
    // second buffer.
    setObjectForKeyedSubscript(valueWithGLKMatrix4(tonalTransform()), MVAdjustFsh::tonalTransform());
}
