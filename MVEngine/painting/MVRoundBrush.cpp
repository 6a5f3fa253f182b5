/*
 * Computes a round dab as a small mipmap chain and draws it with a blend state chosen by the mode.
 * A hardness change only raises a flag, and the next stroke start rebuilds the texture. The brush
 * remembers the texture and program it made itself, since its estimate of the disc's reach holds
 * only while both are in use. Drawing switches the texture filter when a whole batch is strongly
 * magnified.
 */
#include "MVEngine/painting/MVRoundBrush.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrushVsh.h"
#include "MVEngine/painting/MVRoundBrushFsh.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"

void MVRoundBrush::initWithRandom(std::shared_ptr<MVRandom> random) {
    MVBrush::initWithRandom(std::move(random));
    updateBrushForCurrentProperties();
}

std::shared_ptr<MVProgram> MVRoundBrush::createProgram() {
    // Kept so that knowsItsDisc() can tell this program from one set later.
    ownProgram_ = MVProgram::programWithSources(MVBrushVsh::source(), MVRoundBrushFsh::source());
    return ownProgram_;
}

void MVRoundBrush::updateProgramForCurrentProperties() {
    // Flow, opacity and intensity go under the same names as in the base program.
    MVBrush::updateProgramForCurrentProperties();
    if (program()) program()->setObjectForKeyedSubscript(pf::Value(mode()), MVRoundBrushFsh::mode());
}

MVRenderState MVRoundBrush::dabRenderState() const {
    switch (mode()) {
        case MVRoundBrushModeEraseDirect:
            return MVRenderState::destinationOut();
        case MVRoundBrushModeEraseIndirect:
            return MVRenderState::destinationIn();
        case MVRoundBrushModeBlend:
            return MVRenderState::straightSourceOver();
        // Covers painting and also any mode value outside the enumeration.
        default:
            return MVRenderState::sourceOver();
    }
}

void MVRoundBrush::setHardness(double value) {
    // An equal value is skipped only once hardness has been set, so a first assignment still goes
    // through even if it matches the default.
    if (hardnessIsSet() && value == hardness()) return;
    changeValue("hardness", [&] { _verifyAndSetHardness(value); });
    setShouldUpdateBrush(true);
}

void MVRoundBrush::startNewStrokeAtPoint(const std::shared_ptr<MVPainterPoint>& point) {
    MVBrush::startNewStrokeAtPoint(point);
    // Several hardness changes between strokes cost one rebuild here.
    if (shouldUpdateBrush()) updateBrushForCurrentProperties();
}

std::vector<std::string> MVRoundBrush::adjustableProperties() const {
    return {"scale", "spacing", "opacity", "flow", "hardness"};
}

void MVRoundBrush::updateBrushForCurrentProperties() {
    setShouldUpdateBrush(false);
    std::vector<cv::Mat> levels;
    std::uint32_t diameter = 256;
    levels.push_back(createBrushMatForDiameter(diameter));
    // Halving runs 256, 128, 64, 32 and stops there, as 32 is no longer above 33.
    while (diameter > 33) {
        diameter /= 2;
        levels.push_back(createBrushMatForDiameter(diameter));
    }
    auto texture = MVTexture::textureWithMipmapImages(levels);
    // ownDab_ and the brush's texture must be the same object, or knowsItsDisc() answers false and
    // no reach is reported.
    ownDab_ = texture;
    setTexture(texture);
    // Trilinear sampling serves every dab diameter from the four levels.
    texture->setMinFilterInterpolation(MVTextureInterpolationLinearMipmapLinear);
    texture->setMagFilterInterpolation(MVTextureInterpolationLinear);
}

bool MVRoundBrush::knowsItsDisc() const {
    return ownDab_ && texture() == ownDab_ && ownProgram_ && program() == ownProgram_;
}

bool MVRoundBrush::magnifiedTwice(pf::Size from, pf::Size to) {
    return from.width > 0 && from.height > 0 && to.width >= 2 * from.width && to.height >= 2 * from.height;
}

double MVRoundBrush::reachInTexcoords(bool levelZeroOnly) const {
    const double base = texture()->size().width;
    // For a 256 texel dab, level 0 alone gives 0.5 + 2/256, about 0.508; with levels down to 32
    // texels it is 0.5 + 2/32 = 0.5625. The lower bound of 1 keeps the margin at two whole
    // textures at most.
    const double texels = levelZeroOnly ? base : std::max(1.0, std::ldexp(base, -int(texture()->maxMipmapLevel())));
    return 0.5 + 2 / texels;
}

std::optional<double> MVRoundBrush::reachOfDabWithSize(pf::Size size) const {
    if (!knowsItsDisc() || !(size.width > 0) || !(size.height > 0)) return std::nullopt;
    const cv::Size2d texels = texture()->size();
    // The longer side is used so that the circle also covers a stretched dab: 100 by 60 with all
    // levels in play reaches 100 * 0.5625 = 56.25.
    return std::max(size.width, size.height) * reachInTexcoords(magnifiedTwice({texels.width, texels.height}, size));
}

void MVRoundBrush::drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                             const MVRotatedRects& sourceRects) {
    const std::shared_ptr<MVTexture>& dab = texture();
    // Twice the size keeps the level of detail a whole level below the switch to minification,
    // whatever the dab's angle and however the sampler approximates the level.
    bool magnified = dab && targetRects.size() == sourceRects.size();
    // The filter applies to the whole draw, so one missing rectangle or one dab below twice its
    // source size sends the entire batch down the ordinary path.
    for (std::size_t i = 0; magnified && i < targetRects.size(); ++i) {
        if (!targetRects[i] || !sourceRects[i]) {
            magnified = false;
            break;
        }
        magnified = magnifiedTwice(sourceRects[i]->rect().size, targetRects[i]->rect().size);
    }
    if (!magnified || dab->minFilterInterpolation() == MVTextureInterpolationLinear) {
        MVBrush::drawRects(targetRects, fbo, sourceRects);
        return;
    }
    dab->executeAndPreserveParameters([&] {
        dab->setMinFilterInterpolation(MVTextureInterpolationLinear);
        MVBrush::drawRects(targetRects, fbo, sourceRects);
    });
}

cv::Mat MVRoundBrush::createBrushMatForDiameter(std::uint32_t diameter) {
    const int d = static_cast<int>(diameter);
    cv::Mat mat(d, d, CV_16UC1, cv::Scalar(0));
    // Diameters 2 and 3 would make c zero, and the coordinates below divide by it.
    if (d <= 3) return mat;
    const int c = d / 2 - 1;
    const double softness = 1 - hardness();
    // For 256, c is 127 and pixels 1 to 254 are computed, leaving a border of one zero pixel on
    // each side. The half offset centres the disc between pixels 127 and 128.
    for (int i = 1; i <= 2 * c; ++i) {
        auto* row = mat.ptr<std::uint16_t>(i);
        const double y = (i - c - 0.5) / c;
        for (int j = 1; j <= 2 * c; ++j) {
            const double x = (j - c - 0.5) / c;
            const double r2 = x * x + y * y;
            // Hardness 1 makes the exponent 0 and the factor 1 everywhere; hardness 0 falls to
            // about 0.004 at the rim, where r2 is 1. Working in units of the radius gives every
            // level the same profile.
            const double g = std::exp(r2 * softness * -5.555555555555555);
            // Coverage drops from 1 to 0 over one pixel around radius c: for c = 127 it is 1 up to
            // 126.5 pixels, 0.5 at 127 and 0 from 127.5.
            const double e = 1 - std::clamp(c * std::sqrt(r2) - c + 0.5, 0.0, 1.0);
            // The matrix type is 16-bit unsigned, but each element holds the bits of a half float,
            // so integer arithmetic on it would not give coverage.
            row[j] = MVHalfFromFloat(static_cast<float>(g * e));
        }
    }
    return mat;
}
