/*
 * Draws a film look over a photo in one pass, from textures prepared beforehand: local-contrast
 * details, a small vignette mask, a grain picture and a 256-entry colour and tone table. Setters
 * check their values, write uniforms or mark derived data stale; preprocess() refreshes what is
 * stale and picks the program's defines. The details may be built in the background, and then a
 * screen draw goes on with a placeholder while other draws wait. The program finds its textures by
 * name among the auxiliary textures, so a replaced texture must be bound again with
 * setAuxiliaryTexture().
 */
#include "MVEngine/processors/effects/MVFilmProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVCurve.h"
#include "MVEngine/processors/effects/MVLocalContrastDetails.h"
#include "MVEngine/processors/effects/MVProceduralVignetting.h"
#include "MVKit/MVAssert.h"

namespace {

std::shared_ptr<MVTexture> newGreyTexture() {
    auto texture = MVTexture::byteRedTextureWithSize({1, 1});
    texture->clearWithColor({0.5f, 0.5f, 0.5f, 1});
    return texture;
}

// Grey in every channel, so that any mixer of the channels reads the neutral level.
std::shared_ptr<MVTexture> newDefaultGrainTexture() {
    auto texture = MVTexture::textureWithImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(128, 128, 128, 255)));
    // Repeat wrapping lets this single texel pass isValidGrainTexture() whatever the size of the
    // output.
    texture->setWrap(MVFilmProcessor::kRepeatWrap);
    return texture;
}

// Red, green and blue (the only channels grain reads) at 128.
bool isNeutralGreyTexel(const cv::Mat& image) {
    // The size and depth tests come first because the loop reads bytes of the first texel only.
    // Alpha is ignored, so (128, 128, 128, 0) is neutral too.
    if (image.total() != 1 || image.depth() != CV_8U) return false;
    for (int c = 0; c < std::min(image.channels(), 3); ++c)
        if (image.ptr<uchar>(0)[c] != 128) return false;
    return true;
}

bool hasOneChannel(const MVTexture& texture) {
    return CV_MAT_CN(texture.pixelFormat().matType()) == 1;
}

std::shared_ptr<MVTexture> newVignettingTexture(const MVTexture& input) {
    return MVTexture::byteRedTextureWithSize(MVFilmProcessor::vignettingTextureSizeForInputSize(input.size()));
}

// Runs while the base class's arguments are being evaluated, before any member exists, hence a
// free function. The null check has to be here, since the vignette texture's size is read from the
// input on the next step.
MVTextureDrawer::UniformToTexture initialAuxiliaryTextures(const std::shared_ptr<MVTexture>& input,
                                                           const std::string& thirdTextureName,
                                                           std::shared_ptr<MVTexture> thirdTexture) {
    MVParameterAssert(input, "Given input texture cannot be nil");
    return {{"vignettingTexture", newVignettingTexture(*input)},
            {"grainTexture", newDefaultGrainTexture()},
            {thirdTextureName, std::move(thirdTexture)}};
}

}  // namespace

// The input is copied rather than moved into the base: it is also read by the argument beside it,
// and C++ leaves the order of the two evaluations open.
MVFilmProcessor::MVFilmProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                 std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output,
                                 const std::string& colorGradientTextureName, const std::string& thirdTextureName,
                                 std::shared_ptr<MVTexture> thirdTexture, const MVProgramFactory& factory)
    : MVOneShotImageProcessor(vertexSource, fragmentSource, input,
                              initialAuxiliaryTextures(input, thirdTextureName, std::move(thirdTexture)),
                              std::move(output), factory),
      colorGradientTextureName_(colorGradientTextureName) {
    MVParameterAssert(outputTexture(), "Given output texture cannot be nil");
    // The vignette processor gets the very texture bound as "vignettingTexture", so running it
    // updates what the program samples with no rebinding.
    vignetteProcessor_ = std::make_shared<MVProceduralVignetting>(auxiliaryTextures().at("vignettingTexture"));
    // Kept so that hasDefaultGrainTexture() can recognise the default by pointer, without reading
    // pixels.
    defaultGrainAuxiliaryTexture_ = auxiliaryTextures().at("grainTexture");
    createColorGradientTextures();
}

MVFilmProcessor::~MVFilmProcessor() {
    if (detailsBuild_) detailsBuild_->cancel();
}

void MVFilmProcessor::describe(pf::ClassDescription<MVFilmProcessor>& d) {
    d.property("grainTexture", &MVFilmProcessor::grainTexture, &MVFilmProcessor::setGrainTexture)
        .property("defaultGrainTexture", &MVFilmProcessor::defaultGrainTexture);
    using P = MVFilmProcessor;
// For Spread this registers vignetteSpread, minVignetteSpread, maxVignetteSpread and
// defaultVignetteSpread. The setters generated further down report changes under the same key, so
// the two macros must agree on the names.
#define MV_VIGNETTE_SHAPE_PROPERTY(Name)                                    \
    d.property("vignette" #Name, &P::vignette##Name, &P::setVignette##Name) \
        .property("minVignette" #Name, &P::minVignette##Name)               \
        .property("maxVignette" #Name, &P::maxVignette##Name)               \
        .property("defaultVignette" #Name, &P::defaultVignette##Name);
    MV_VIGNETTE_SHAPE_PROPERTY(Spread)
    MV_VIGNETTE_SHAPE_PROPERTY(Corner)
    MV_VIGNETTE_SHAPE_PROPERTY(Transition)
#undef MV_VIGNETTE_SHAPE_PROPERTY
}

void MVFilmProcessor::writeUniform(const char* name, double value) {
    setObjectForKeyedSubscript(pf::Value(value), name);
}

// --- Textures made by the processor.

cv::Size2d MVFilmProcessor::vignettingTextureSizeForInputSize(cv::Size2d inputSize) {
    // The cap at 1 means a small input is never enlarged. An input whose longer side is twice
    // kMaxVignettingTextureSide gets a scale of 0.5 on both sides, which keeps its proportions up
    // to rounding.
    const double scale = std::min(kMaxVignettingTextureSide / std::max(inputSize.width, inputSize.height), 1.0);
    // std::round rounds halves away from zero; a side below one pixel is raised to one.
    return {std::round(std::max(inputSize.width * scale, 1.0)), std::round(std::max(inputSize.height * scale, 1.0))};
}

std::shared_ptr<MVTexture> MVFilmProcessor::createVignettingTextureWithInput(
    const std::shared_ptr<MVTexture>& texture) const {
    return newVignettingTexture(*texture);
}

std::shared_ptr<MVColorGradient> MVFilmProcessor::defaultColorGradient() {
    return MVColorGradient::identityGradient();
}

// Both tables start as identity ramps with kLookUpTableSize entries, the length updateToneLUT()
// writes when it maps one of them.
void MVFilmProcessor::createColorGradientTextures() {
    colorGradientTextureA_ = defaultColorGradient()->textureWithSamplingPoints(kLookUpTableSize);
    colorGradientTextureB_ = defaultColorGradient()->textureWithSamplingPoints(kLookUpTableSize);
}

std::shared_ptr<MVTexture> MVFilmProcessor::greyTexture() {
    return newGreyTexture();
}

// Makes a new texture on each call, so its pointer differs from the bound default;
// setGrainTexture() recognises it by its content instead.
std::shared_ptr<MVTexture> MVFilmProcessor::defaultGrainTexture() const {
    return newDefaultGrainTexture();
}

double MVFilmProcessor::aspectRatio() const {
    const cv::Size2d size = inputSize();
    return size.width / size.height;
}

// --- Grain.

const std::shared_ptr<MVTexture>& MVFilmProcessor::grainTexture() const {
    // Made on first use. Until a grain is set, the program samples the default bound by the
    // constructor, not this texture.
    if (!grainTexture_) grainTexture_ = greyTexture();
    return grainTexture_;
}

bool MVFilmProcessor::isValidGrainTexture(const std::shared_ptr<MVTexture>& grainTexture) const {
    if (!grainTexture) return false;
    const cv::Size2d size = grainTexture->size();
    // Textures take repeat wrapping only with power-of-two sides, so a repeating grain tiles.
    const bool tiles = grainTexture->wrap() == kRepeatWrap;
    // A repeating 256 x 256 grain fits any output, while one with another wrap mode must match the
    // output's size exactly.
    return tiles || size == outputSize();
}

// Applies the rule of setGrainTexture() to a stored model without changing the processor, and
// reports a bad grain as a status where the setter would raise an assertion.
pf::Status MVFilmProcessor::checkStoredInputModel(const pf::Dictionary& model) const {
    if (auto base = MVOneShotImageProcessor::checkStoredInputModel(model); !base) return base;
    const auto grain = model.get(pf::Value("grainTexture")).objectAs<MVTexture>();
    if (!grain) return pf::Error("com.quarvel.MVEngine", 1, "the stored settings hold no grain picture");
    if (!isValidGrainTexture(grain))
        return pf::Error("com.quarvel.MVEngine", 1,
                         "the stored grain picture neither repeats nor has the size of the photo");
    return {};
}

// The check precedes the first assignment, so a refused texture leaves the current grain in place.
// A neutral single texel also becomes the new default, which keeps hasDefaultGrainTexture() true
// for it; the size is compared first so that larger pictures are not read back for this test.
void MVFilmProcessor::setGrainTexture(std::shared_ptr<MVTexture> grainTexture) {
    changeValue("grainTexture", [&] {
        if (!isValidGrainTexture(grainTexture))
            MVRaiseParameterAssertion("[self isValidGrainTexture:grainTexture]", __PRETTY_FUNCTION__, __FILE__,
                                      __LINE__, "Grain texture should be either tileable or match the output size.");
        grainTexture_ = std::move(grainTexture);
        // One texel of mid grey, as the default grain textures are, adds no grain.
        if (grainTexture_->size() == cv::Size2d(1, 1) && isNeutralGreyTexel(grainTexture_->image()))
            defaultGrainAuxiliaryTexture_ = grainTexture_;
        setAuxiliaryTexture(grainTexture_, "grainTexture");
        setupGrainTextureScalingWithOutputSize(outputSize(), grainTexture_);
        // Must follow the binding above: the mixer depends on the channel count of the texture
        // bound as "grainTexture", so it is rewritten even though its own value is unchanged.
        writeGrainChannelMixer();
    });
}

void MVFilmProcessor::setupGrainTextureScalingWithOutputSize(cv::Size2d outputSize,
                                                             const std::shared_ptr<MVTexture>& grain) {
    const cv::Size2d grainSize = grain->size();
    // How many times the grain fits along each side: a 2048 x 1024 output with a 256 x 256 grain
    // gives (8, 4), and a grain of the output's size gives (1, 1).
    const MVVector2 scaling{static_cast<float>(outputSize.width / grainSize.width),
                            static_cast<float>(outputSize.height / grainSize.height)};
    setObjectForKeyedSubscript(valueWithMVVector2(scaling), "grainScaling");
}

void MVFilmProcessor::setGrainChannelMixer(MVVector3 mixer) {
    changeValue("grainChannelMixer", [&] {
        // The first call checks the mixer as given, before the division could bring an
        // out-of-range value back into range; the second stores the normalised one. For example,
        // (0.2, 0.2, 0.4) has the sum 0.8 and becomes (0.25, 0.25, 0.5).
        _verifyAndSetGrainChannelMixer(mixer);
        const float sum = mixer.x + mixer.y + mixer.z;
        // Within the range every component is at least 0, so only (0, 0, 0) has no sum; dividing
        // it would hand the shader NaNs.
        if (sum != 0) mixer = {mixer.x / sum, mixer.y / sum, mixer.z / sum};
        _verifyAndSetGrainChannelMixer(mixer);
        writeGrainChannelMixer();
    });
}

void MVFilmProcessor::writeGrainChannelMixer() {
    MVVector3 mixer = grainChannelMixer();
    // A one-channel texture samples as (grey, 0, 0): its grain is grey, so all the weight goes to
    // the channel that holds it, and the neutral level stays neutral whatever the mixer.
    const auto grain = auxiliaryTextures().find("grainTexture");
    // With a one-channel grain, (0.25, 0.25, 0.5) is written as (1, 0, 0). The stored property
    // keeps its three weights, so a later colour grain gets them back.
    if (grain != auxiliaryTextures().end() && grain->second && hasOneChannel(*grain->second))
        mixer = {mixer.x + mixer.y + mixer.z, 0, 0};
    setObjectForKeyedSubscript(valueWithMVVector3(mixer), "grainChannelMixer");
}

// --- Frame.

MVVector2 MVFilmProcessor::remapFrameWidth(double frameWidth) const {
    const double a = aspectRatio();
    // The longer side takes the smaller fraction, so the frame is equally thick in pixels on both
    // axes. At 2000 x 1000 a width of 0.1 gives (0.05, 0.1), 100 pixels each way before the common
    // scale; at 1000 x 2000 it gives (0.1, 0.05).
    const MVVector2 width = a >= 1 ? MVVector2{static_cast<float>(frameWidth / a), static_cast<float>(frameWidth)}
                                   : MVVector2{static_cast<float>(frameWidth), static_cast<float>(frameWidth * a)};
    return {width.x * kFrameWidthScale, width.y * kFrameWidthScale};
}

void MVFilmProcessor::writeFrameWidth() {
    setObjectForKeyedSubscript(valueWithMVVector2(remapFrameWidth(frameWidth())), "frameWidth");
}

// --- The pass.

void MVFilmProcessor::preprocess() {
    updateDetailsTextureIfNecessary();
    runSubProcessors();
    updateLUT();
    setProgramDefines(programDefinesForParameters());
}

std::vector<std::string> MVFilmProcessor::programDefinesForParameters() const {
    std::vector<std::string> defines;
    // Only an exact 0 adds a define: a structure of 0 with a vignette intensity of 0.3 yields
    // MV_NO_STRUCTURE alone.
    if (structure() == 0) defines.emplace_back("MV_NO_STRUCTURE");
    if (vignetteIntensity() == 0) defines.emplace_back("MV_NO_VIGNETTE");
    return defines;
}

bool MVFilmProcessor::hasDefaultGrainTexture() const {
    const auto grain = auxiliaryTextures().find("grainTexture");
    return grain != auxiliaryTextures().end() && grain->second == defaultGrainAuxiliaryTexture_;
}

void MVFilmProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    // Tells updateDetailsTextureIfNecessary() that it may use a placeholder instead of waiting. It
    // is cleared on the throwing path too, or a later full render could be drawn without its
    // details.
    inScreenPass_ = true;
    try {
        MVOneShotImageProcessor::processToFramebufferWithSize(size, outputRect);
    } catch (...) {
        inScreenPass_ = false;
        throw;
    }
    inScreenPass_ = false;
}

void MVFilmProcessor::updateDetailsTextureIfNecessary() {
    const std::string generationID = inputTexture()->generationID();
    // The stored ID names the input content the bound details were made from; a change of content
    // alters the ID and leads to new details.
    if (generationID == detailsTextureGenerationID_ && auxiliaryTextures().contains("detailsTexture")) return;
    // A build started for earlier content is of no use to this input, so it is dropped before the
    // tests below can pick it up.
    if (detailsBuild_ && detailsBuild_->inputGenerationID() != generationID) {
        detailsBuild_->cancel();
        detailsBuild_.reset();
    }
    if (detailsBuild_ && inScreenPass_ && !detailsBuild_->isFinished()) {
        // Zero difference: the photo as a structure of zero draws it, until the build is done.
        if (!noDetailsTexture_) noDetailsTexture_ = MVTexture::textureWithImage(cv::Mat(1, 1, CV_16UC1, cv::Scalar(0)));
        // Forgets which input the old details belonged to. Were the ID kept, an input returning to
        // that content would pass the first test and keep the placeholder as its details.
        detailsTextureGenerationID_.clear();
        setAuxiliaryTexture(noDetailsTexture_, "detailsTexture");
        return;
    }
    // Reached when the build is finished, when the draw is not a screen draw and has to wait for
    // it, or when there is no build and the details are made here. The ID is recorded only
    // afterwards, so an exception leaves the details marked as missing.
    std::shared_ptr<MVTexture> details = detailsBuild_ ? detailsBuild_->wait() : createDetailsTexture(inputTexture());
    detailsBuild_.reset();
    detailsTextureGenerationID_ = generationID;
    setAuxiliaryTexture(std::move(details), "detailsTexture");
}

// Holds at most one build, for the input's current content. When the details are already bound or
// such a build is already held, it returns without using `ready`, so a caller cannot count on that
// callback for every call.
void MVFilmProcessor::prepareDetailsInBackground(const std::shared_ptr<MVGPUQueue>& queue, std::function<void()> ready) {
    MVParameterAssert(queue, "Given GPU queue cannot be nil");
    const std::string generationID = inputTexture()->generationID();
    if (generationID == detailsTextureGenerationID_ && auxiliaryTextures().contains("detailsTexture")) return;
    if (detailsBuild_ && detailsBuild_->inputGenerationID() == generationID) return;
    if (detailsBuild_) detailsBuild_->cancel();
    detailsBuild_ = MVLocalContrastDetailsBuild::start(inputTexture(), queue, std::move(ready));
}

bool MVFilmProcessor::isWaitingForDetails() const {
    // A build for earlier content does not count as waiting, since the next update cancels it.
    return detailsBuild_ && !detailsBuild_->isFinished() &&
           detailsBuild_->inputGenerationID() == inputTexture()->generationID();
}

std::shared_ptr<MVTexture> MVFilmProcessor::createDetailsTexture(const std::shared_ptr<MVTexture>& texture) const {
    return MVLocalContrastDetails::differenceTextureForInput(texture);
}

void MVFilmProcessor::runSubProcessors() {
    if (!vignetteProcessorInputChanged_) return;
    vignetteProcessor_->process();
    // Cleared after the render, so that an exception in it leaves the mask stale for the next
    // draw.
    vignetteProcessorInputChanged_ = false;
}

// The vignetting processor keeps the shape; the range check is its own, and a refused value
// leaves the mask as it is.
#define MV_FORWARD_VIGNETTE_SHAPE(Name, name)               \
    double MVFilmProcessor::vignette##Name() const {        \
        return vignetteProcessor_->name();                  \
    }                                                       \
    void MVFilmProcessor::setVignette##Name(double value) { \
        changeValue("vignette" #Name, [&] {                 \
            vignetteProcessor_->set##Name(value);           \
            setNeedsVignetteProcessing();                   \
        });                                                 \
    }                                                       \
    double MVFilmProcessor::minVignette##Name() const {     \
        return vignetteProcessor_->min##Name();             \
    }                                                       \
    double MVFilmProcessor::maxVignette##Name() const {     \
        return vignetteProcessor_->max##Name();             \
    }                                                       \
    double MVFilmProcessor::defaultVignette##Name() const { \
        return vignetteProcessor_->default##Name();         \
    }

// The values live in the vignette processor alone, with no copy here to keep in step. The second
// argument is the name of that processor's getter.
MV_FORWARD_VIGNETTE_SHAPE(Spread, spread)
MV_FORWARD_VIGNETTE_SHAPE(Corner, corner)
MV_FORWARD_VIGNETTE_SHAPE(Transition, transition)
#undef MV_FORWARD_VIGNETTE_SHAPE

void MVFilmProcessor::updateLUT() {
    if (!shouldUpdateToneLUT_) return;
    updateToneLUT();
    shouldUpdateToneLUT_ = false;
}

cv::Mat_<uchar> MVFilmProcessor::toneTable() const {
    // The side of the default picks the curve and the magnitude sets its strength: a contrast of
    // -0.4 blends the negative curve with weight 0.4.
    const cv::Mat_<uchar> brightnessCurve =
        brightness() >= defaultBrightness() ? MVCurve::positiveBrightness() : MVCurve::negativeBrightness();
    const cv::Mat_<uchar> contrastCurve =
        contrast() >= defaultContrast() ? MVCurve::positiveContrast() : MVCurve::negativeContrast();
    const auto c = static_cast<float>(std::abs(contrast()));
    const auto b = static_cast<float>(std::abs(brightness()));
    cv::Mat_<uchar> tone;
    // Contrast is applied first, then brightness: if contrast takes 100 to 120 and brightness
    // takes 120 to 140, entry 100 holds 140. Swapping the arguments would change the look.
    cv::LUT(MVCurve::blendedWithIdentity(contrastCurve, c), MVCurve::blendedWithIdentity(brightnessCurve, b), tone);
    // convertTo rounds and saturates to bytes.
    cv::Mat_<uchar> scaled;
    // An exposure of 1 doubles each entry, so with no offset 100 becomes 200 and 200 saturates at
    // 255. The offset is a fraction of the full byte range.
    tone.convertTo(scaled, CV_8U, std::exp2(exposure()), 255.0 * offset());
    return scaled;
}

void MVFilmProcessor::updateToneLUT() {
    // The two textures take turns, so the table bound by the previous update is not overwritten by
    // this one.
    const std::shared_ptr<MVTexture>& target =
        shouldUseColorGradientTextureB_ ? colorGradientTextureB_ : colorGradientTextureA_;
    const cv::Mat_<uchar> tone = toneTable();
    const cv::Mat colors = colorMatrix();
    // The loop and the channel mix below read 256 four-byte entries, so a subclass's matrix is
    // checked before either.
    MVAssert(colors.type() == CV_8UC4 && colors.total() == kLookUpTableSize,
             "The colour matrix should be 1 x 256 RGBA8, got %d x %d of type %d", colors.cols, colors.rows,
             colors.type());
    // Stays true only if entry i is (i, i, i) throughout, that is, if the colours change nothing;
    // alpha is not compared.
    colorRampIsGreyIdentity_ = true;
    for (int i = 0; i < static_cast<int>(kLookUpTableSize); ++i) {
        const cv::Vec4b entry = colors.reshape(4, 1).at<cv::Vec4b>(0, i);
        colorRampIsGreyIdentity_ = colorRampIsGreyIdentity_ && entry[0] == i && entry[1] == i && entry[2] == i;
    }
    target->mappedImageForWriting([&](cv::Mat* image, bool) {
        const cv::Mat sources[] = {colors.reshape(4, 1), tone};
        // Source channels are numbered across both matrices: 0 to 3 are the colours' and 4 is the
        // tone table. Red, green and blue are copied straight over and the tone goes into alpha,
        // so the colour matrix's own alpha is discarded.
        const int pairs[] = {0, 0, 1, 1, 2, 2, 4, 3};
        cv::mixChannels(sources, 2, image, 1, pairs, 4);
    });
    setAuxiliaryTexture(target, colorGradientTextureName_);
    shouldUseColorGradientTextureB_ = !shouldUseColorGradientTextureB_;
}
