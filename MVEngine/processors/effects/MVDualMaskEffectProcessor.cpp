/*
 * Runs an effect whose strength follows a dual mask, either rendered at reduced scale into a
 * texture or computed in the fragment shader. Setters convert from image to mask coordinates, pass
 * the value to the mask processor and mark the mask stale. For each draw,
 * renderDualMaskOrComputeItInShader picks the route and returns the defines for it; drawingDrawer
 * then confirms that the chosen program really computes the mask, and otherwise renders the
 * texture after all. drawingRect holds the state of one rectangle draw, which lets the mask be
 * rendered only where it is needed.
 */
#include "MVEngine/processors/effects/MVDualMaskEffectProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "MVKit/MVAssert.h"
#include "platform/runtime/RuntimeError.h"

namespace {

// These must match the uniform names in the shaders. The first is also the key under which the
// mask is kept among the auxiliary textures.
const char* const kDualMaskTextureName = "dualMaskTexture";
const char* const kShaderMaskPlacement = "dualMaskPlacement";
const char* const kShaderMaskRamp = "dualMaskRamp";

// Takes the map by value and returns it with the mask added, because the base constructor wants
// the complete set; an entry already under that name is replaced.
MVGPUImageProcessor::UniformToTexture withMask(MVGPUImageProcessor::UniformToTexture textures,
                                               const std::shared_ptr<MVTexture>& mask) {
    textures[kDualMaskTextureName] = mask;
    return textures;
}

}  // namespace

MVDualMaskEffectProcessor::MVDualMaskEffectProcessor(const std::string& vertexSource, const std::string& fragmentSource,
                                                     std::shared_ptr<MVTexture> input, UniformToTexture textures,
                                                     std::shared_ptr<MVTexture> output, cv::Size2d maskSize,
                                                     float scaleFactor, const MVProgramFactory& factory)
    : MVOneShotImageProcessor(vertexSource, fragmentSource, std::move(input),
                              withMask(std::move(textures), MVTexture::byteRedTextureWithSize(maskSize)),
                              std::move(output), factory),
      scaleFactor_(scaleFactor) {
    // The mask processor draws into the very texture the effect samples, so it is fetched back
    // from the map that the base constructor has stored.
    dualMaskProcessor_ = std::make_shared<MVDualMaskProcessor>(auxiliaryTextures().at(kDualMaskTextureName));
}

MVDualMaskEffectProcessor::~MVDualMaskEffectProcessor() = default;

// (NaN, NaN) stands for no centre and is valid. One NaN alone or an infinite coordinate is not.
bool MVDualMaskEffectProcessor::isValidCenter(MVVector2 center) {
    if (std::isnan(center.x) && std::isnan(center.y)) return true;
    return std::isfinite(center.x) && std::isfinite(center.y);
}

pf::Status MVDualMaskEffectProcessor::statusFor(bool valid, const char* condition) {
    if (valid) return {};
    return pf::runtimeError(pf::RuntimeErrorCode::InvalidValue, condition);
}

// The limit also matters to shaderMask, which uses the type as an index into its table of defines.
void MVDualMaskEffectProcessor::verifyMaskType(std::uint64_t maskType) {
    MVParameterAssert(maskType <= kMaxMaskType, "Mask type %llu is none of radial, linear, mirror and constant",
                      static_cast<unsigned long long>(maskType));
}

void MVDualMaskEffectProcessor::verifyCenter(MVVector2 center) {
    MVParameterAssert(isValidCenter(center), "Center %s is not a point", MVStringFromVector2(center).c_str());
}

// Zero is allowed; isfinite turns away NaN and infinity.
void MVDualMaskEffectProcessor::verifyDiameter(double diameter) {
    MVParameterAssert(std::isfinite(diameter) && diameter >= 0, "Diameter %g is not a length", diameter);
}

void MVDualMaskEffectProcessor::verifyAngle(double angle) {
    MVParameterAssert(std::isfinite(angle), "Angle %g is not finite", angle);
}

const std::shared_ptr<MVTexture>& MVDualMaskEffectProcessor::dualMaskTexture() const {
    return auxiliaryTextures().at(kDualMaskTextureName);
}

// The replacement has to draw into dualMaskTexture(), the texture the effect samples. If it is of
// a derived class, shaderMask declines and the mask is always rendered.
void MVDualMaskEffectProcessor::setDualMaskProcessor(std::shared_ptr<MVDualMaskProcessor> processor) {
    MVParameterAssert(processor != nullptr);
    dualMaskProcessor_ = std::move(processor);
    setNeedsDualMaskUpdate();
}

std::uint64_t MVDualMaskEffectProcessor::maskType() const {
    return dualMaskProcessor_->maskType();
}

// Verified before changeValue, so a refused type leaves both the model and the mask processor as
// they were.
void MVDualMaskEffectProcessor::setMaskType(std::uint64_t maskType) {
    verifyMaskType(maskType);
    changeValue("maskType", [&] {
        dualMaskProcessor_->setMaskType(maskType);
        setNeedsDualMaskUpdate();
    });
}

// The mask processor holds the only copy, in mask texels, so the getter divides by the scale the
// setter multiplied by: at 0.25, a centre of (800, 600) is held as (200, 150).
MVVector2 MVDualMaskEffectProcessor::center() const {
    const MVVector2 c = dualMaskProcessor_->center();
    return {c.x / scaleFactor_, c.y / scaleFactor_};
}

void MVDualMaskEffectProcessor::setCenter(MVVector2 center) {
    verifyCenter(center);
    changeValue("center", [&] { applyCenterToDualMask(center); });
}

// Kept apart from setCenter so that a subclass can move the mask inside a change of its own. NaN
// survives the scaling, so "no centre" reaches the mask processor as such.
void MVDualMaskEffectProcessor::applyCenterToDualMask(MVVector2 center) {
    dualMaskProcessor_->setCenter({center.x * scaleFactor_, center.y * scaleFactor_});
    setNeedsDualMaskUpdate();
}

double MVDualMaskEffectProcessor::diameter() const {
    return dualMaskProcessor_->diameter() / scaleFactor_;
}

void MVDualMaskEffectProcessor::setDiameter(double diameter) {
    verifyDiameter(diameter);
    changeValue("diameter", [&] {
        dualMaskProcessor_->setDiameter(diameter * scaleFactor_);
        setNeedsDualMaskUpdate();
    });
}

// The check comes first inside the change, so a refused spread does not reach the mask processor.
// The value is passed on unscaled, unlike the lengths.
void MVDualMaskEffectProcessor::setSpread(double spread) {
    changeValue("spread", [&] {
        _verifyAndSetSpread(spread);
        dualMaskProcessor_->setSpread(spread);
        setNeedsDualMaskUpdate();
    });
}

double MVDualMaskEffectProcessor::angle() const {
    return dualMaskProcessor_->angle();
}

// An angle needs no conversion, since both axes are scaled by the same factor.
void MVDualMaskEffectProcessor::setAngle(double angle) {
    verifyAngle(angle);
    changeValue("angle", [&] {
        dualMaskProcessor_->setAngle(angle);
        setNeedsDualMaskUpdate();
    });
}

// At scale 0.25 with a 1000 x 750 mask, the output rectangle (100, 200, 400 x 300) covers texels
// 25 to 125 and 50 to 125; with the margin the result is (23, 48, 104 x 79).
cv::Rect MVDualMaskEffectProcessor::dualMaskRectForOutputRect(const cv::Rect2d& outputRect) const {
    const cv::Size2d maskSize = dualMaskTexture()->size();
    const cv::Rect whole(0, 0, static_cast<int>(maskSize.width), static_cast<int>(maskSize.height));
    // Bilinear sampling at the rectangle's border reads neighbouring texels, which must have been
    // drawn too.
    constexpr double kMargin = 2;
    const double x0 = std::floor(outputRect.x * scaleFactor_ - kMargin);
    const double y0 = std::floor(outputRect.y * scaleFactor_ - kMargin);
    const double x1 = std::ceil((outputRect.x + outputRect.width) * scaleFactor_ + kMargin);
    const double y1 = std::ceil((outputRect.y + outputRect.height) * scaleFactor_ + kMargin);
    // Written as a negated comparison so that NaN also falls back to the whole mask; the sum
    // catches infinities. An output rectangle of zero size still passes, because the margin gives
    // it an extent.
    if (!(x1 > x0 && y1 > y0) || !std::isfinite(x0 + y0 + x1 + y1)) return whole;
    // Clamps while still in double, as converting an out-of-range double to int is undefined. A
    // rectangle wholly outside the mask collapses to zero area.
    const auto clampTo = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
    const int left = clampTo(x0, whole.width), top = clampTo(y0, whole.height);
    return {left, top, clampTo(x1, whole.width) - left, clampTo(y1, whole.height) - top};
}

// A partial render leaves the flag set, because the rest of the texture is still stale, and
// records the drawn rectangle. Only a full render clears both.
void MVDualMaskEffectProcessor::renderDualMaskIfNeeded() {
    if (!needsDualMaskProcessing_) return;
    if (drawnRect_) {
        const cv::Rect needed = dualMaskRectForOutputRect(*drawnRect_);
        const cv::Size2d maskSize = dualMaskTexture()->size();
        const bool whole = needed.width >= maskSize.width && needed.height >= maskSize.height;
        // Reuses the part already drawn: after (23, 48, 104 x 79), a need for (30, 50, 50 x 40)
        // lies inside it and costs nothing.
        if (currentMaskRect_ && (needed & *currentMaskRect_) == needed) return;
        // An empty rectangle, or one spanning the mask, goes to the full render below.
        if (!whole && needed.area() > 0) {
            dualMaskProcessor_->processInRect(cv::Rect2d(needed));
            currentMaskRect_ = needed;
            return;
        }
    }
    dualMaskProcessor_->process();
    needsDualMaskProcessing_ = false;
    currentMaskRect_.reset();
}

// Bounds how far weights computed per pixel can differ from those interpolated between mask
// texels. For a disc of extent 0.25, softness 0.1 and spacing 0.01, the bends are 150 and 50, so
// the bound is 0.0001 x 150 / 4 = 0.00375. Infinity means no usable bound.
double MVDualMaskEffectProcessor::shaderWeightDeviationBound(std::uint64_t maskType, double extent, double softness,
                                                             double texelSpacing) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Types beyond the mirror have a constant weight, which interpolation reproduces exactly.
    if (maskType > MVDualMaskTypeMirror) return 0;
    if (!(softness > 0) || !(texelSpacing >= 0)) return kInfinity;
    // The edge's smoothstep over 2 s: its slope is at most 0.75 / s, its bend at most 1.5 / s².
    double bend = 1.5 / (softness * softness);
    if (maskType != MVDualMaskTypeLinear) {
        // The disc's distance and the band's |distance| have a kink at 0, which the texels that
        // interpolate the edge must not reach.
        const double inner = extent - softness;
        // Also true when the extent is no larger than the softness, as with a diameter of 0: the
        // edge then reaches the kink.
        if (!(inner > 2 * texelSpacing)) return kInfinity;
        // Across its circles the distance to a centre bends by 1 / r, which the slope scales.
        if (maskType == MVDualMaskTypeRadial) bend = std::max(bend, 0.75 / (softness * inner));
    }
    // Bilinear interpolation between texels h apart misses a function by at most h² / 8 times its
    // largest second derivative along each axis, added over the two axes.
    return texelSpacing * texelSpacing * bend / 4;
}

// Returns the uniforms and the define with which the shader can compute the mask, or nothing when
// the texture has to be used. Distances are in units of the mask's shorter side.
std::optional<MVDualMaskEffectProcessor::ShaderMask> MVDualMaskEffectProcessor::shaderMask() const {
    const MVDualMaskProcessor& mask = *dualMaskProcessor_;
    // Compares the exact type, since a derived processor may draw something these formulas do not
    // describe.
    if (typeid(mask) != typeid(MVDualMaskProcessor)) return std::nullopt;
    const MVVector2 c = mask.center();
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
    const cv::Size2d size = dualMaskTexture()->size();
    if (!(size.width > 0 && size.height > 0)) return std::nullopt;
    const std::uint64_t type = mask.maskType();
    // What the mask program computes from the processor's uniforms (MVDualMaskProcessor).
    const double shorter = std::min(size.width, size.height);
    // A diameter of 150 on a 1000 x 750 mask gives a shift of -0.3 and an extent of 0.1, the
    // radius in shorter sides. The line has no diameter, and its shift of -0.5 makes the extent 0.
    const double shift = type == MVDualMaskTypeLinear ? -0.5 : mask.diameter() / shorter - 0.5;
    const double extent = std::max(shift + 0.5, 0.0) * 0.5;
    // The lower limit keeps the ramp's width above zero, which is divided by below.
    const double softness = std::max(0.1 + 0.2 * MVDualMaskProcessor::remapSpread(mask.spread()), 0.001);
    const MVVector2 aspect = size.width > size.height ? MVVector2{static_cast<float>(size.width / size.height), 1}
                                                      : MVVector2{1, static_cast<float>(size.height / size.width)};
    // One texel's step in shorter sides: on 1000 x 750 the aspect is (1.333, 1), and both axes
    // give about 0.00133.
    const double spacing = std::max(aspect.x / size.width, aspect.y / size.height);
    if (!(shaderWeightDeviationBound(type, extent, softness, spacing) <= kMaxShaderWeightDeviation))
        return std::nullopt;
    // The order must follow the numeric mask types, which index this table.
    static const char* const kShapeDefines[] = {"MV_RADIAL_MASK", "MV_LINEAR_MASK", "MV_MIRROR_MASK",
                                                "MV_CONSTANT_MASK"};
    // The shape library's uniforms (MVDualMaskShapeShaderLibrary). The distance across the edge:
    // from the centre for the disc, along the normal from the line through the centre for the line
    // and the band; the centre and the normal corrected to shorter sides.
    const float ccx = static_cast<float>(c.x / size.width) * aspect.x;
    // A centre of (200, 150) on a 1000 x 750 mask becomes (0.267, 0.2), both coordinates now
    // divided by 750.
    const float ccy = static_cast<float>(c.y / size.height) * aspect.y;
    // Angle 0 points the normal along x; the minus sign turns it towards smaller y as the angle
    // grows.
    const float nx = static_cast<float>(std::cos(mask.angle())), ny = static_cast<float>(-std::sin(mask.angle()));
    const MVVector4 placement = type == MVDualMaskTypeRadial
                                    ? MVVector4{aspect.x, aspect.y, ccx, ccy}
                                    : MVVector4{aspect.x * nx, aspect.y * ny, -(ccx * nx + ccy * ny), 0};
    // The smoothstep's argument over the distance: the weight rises across the line's edge along
    // the normal and falls out of the disc and the band, the other way round when inverted.
    const bool invert = mask.invert();
    // The constant mask keeps a slope of 0, so its argument is 1 everywhere, or 0 when inverted.
    MVVector2 ramp{0, invert ? 0.0f : 1.0f};
    if (type != MVDualMaskTypeConstant) {
        const double start = type == MVDualMaskTypeLinear ? -softness : extent - softness;
        const double width = 2 * softness;
        const bool rises = (type == MVDualMaskTypeLinear) != invert;
        // A disc with extent 0.25 and softness 0.1 has start 0.15 and width 0.2, giving (-5,
        // 1.75): 1 at distance 0.15 and 0 at 0.35. A line with the same softness gives (5, 0.5),
        // so the weight is half on the line itself.
        ramp = rises ? MVVector2{static_cast<float>(1 / width), static_cast<float>(-start / width)}
                     : MVVector2{static_cast<float>(-1 / width), static_cast<float>((start + width) / width)};
    }
    return ShaderMask{placement, ramp,
                      kShapeDefines[std::min<std::uint64_t>(type, MVDualMaskTypeConstant)]};
}

// Clears the previous choice first. Only an on-screen draw with a specialising program may skip
// the texture; any other draw renders the mask here and adds no defines.
std::vector<std::string> MVDualMaskEffectProcessor::renderDualMaskOrComputeItInShader() {
    drawnShaderMask_.reset();
    maskInShader_ = false;
    if (drawingOnScreen_ && specializesProgram()) drawnShaderMask_ = shaderMask();
    if (!drawnShaderMask_) {
        renderDualMaskIfNeeded();
        return {};
    }
    maskInShader_ = true;
    return {"MV_DUAL_MASK_IN_SHADER", drawnShaderMask_->shapeDefine};
}

std::shared_ptr<MVTextureDrawer> MVDualMaskEffectProcessor::drawingDrawer() {
    std::shared_ptr<MVTextureDrawer> chosen = MVOneShotImageProcessor::drawingDrawer();
    if (!maskInShader_ || !drawnShaderMask_) return chosen;
    const auto variant = std::dynamic_pointer_cast<MVRectDrawer>(chosen);
    // The drawer must be a specialised one whose program has the ramp uniform, or no mask sampler
    // at all, as when the constant shape compiles both away.
    const bool computes = variant && chosen != drawer() &&
                          (variant->program()->containsUniform(kShaderMaskRamp) ||
                           !variant->program()->containsUniform(kDualMaskTextureName));
    if (!computes) {
        // The full program reads the mask: it is rendered after all.
        maskInShader_ = false;
        // Clearing the flag and rendering here gives the full program a current mask, which was
        // skipped when the shader route was chosen.
        renderDualMaskIfNeeded();
        return chosen;
    }
    const ShaderMask& m = *drawnShaderMask_;
    const MVProgram& program = *variant->program();
    // A shape compiles out what it does not use (the normal of a disc, all of the constant mask).
    const auto set = [&](const char* name, const pf::Value& value) {
        if (program.containsUniform(name)) variant->setUniform(name, value);
    };
    set(kShaderMaskPlacement, valueWithMVVector4(m.placement));
    set(kShaderMaskRamp, valueWithMVVector2(m.ramp));
    return chosen;
}

// Records the rectangle and the kind of draw for the duration of the callback, where the mask code
// reads them.
template <class Draw>
void MVDualMaskEffectProcessor::drawingRect(const cv::Rect2d& rect, bool onScreen, const Draw& draw) {
    drawnRect_ = rect;
    drawingOnScreen_ = onScreen;
    // The destructor clears the state even if the draw throws, so a later draw of the whole image
    // does not inherit this rectangle or the shader route.
    struct Reset {
        MVDualMaskEffectProcessor& processor;
        ~Reset() {
            processor.drawnRect_.reset();
            processor.drawingOnScreen_ = false;
            processor.maskInShader_ = false;
            processor.drawnShaderMask_.reset();
        }
    } reset{*this};
    draw();
}

// Marked as off screen, so the mask comes from the texture, rendered at least where the rectangle
// needs it.
void MVDualMaskEffectProcessor::processInRect(const cv::Rect2d& rect) {
    drawingRect(rect, false, [&] { MVOneShotImageProcessor::processInRect(rect); });
}

// Marked as on screen, the one path on which the shader may compute the mask itself.
void MVDualMaskEffectProcessor::processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) {
    drawingRect(outputRect, true, [&] { MVOneShotImageProcessor::processToFramebufferWithSize(size, outputRect); });
}
