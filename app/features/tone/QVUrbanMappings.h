#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/mat2x2.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVKit/MVEnum.h"
#include "MVKit/MVVector.h"

// The urban feature's enumerations and the pure rules its processor sets its uniforms and derived
// textures by, kept apart from GL so that they can be checked against their worked examples.

// Quarter turns of the urban texture.
MV_ENUM(QVUrbanRotation, QVUrbanRotation0, QVUrbanRotation90, QVUrbanRotation180, QVUrbanRotation270);

// How the urban texture is blended over the two-colour picture; the values are the engine's blend
// modes (MVBlendMode), which the shared blend-mode shader library takes.
MV_ENUM(QVUrbanBlendMode, QVUrbanBlendModeNormal, QVUrbanBlendModeDarken, QVUrbanBlendModeMultiply,
        QVUrbanBlendModeHardLight, QVUrbanBlendModeSoftLight, QVUrbanBlendModeLighten, QVUrbanBlendModeScreen,
        QVUrbanBlendModeColorBurn, QVUrbanBlendModeOverlay, QVUrbanBlendModePlusLighter, QVUrbanBlendModePlusDarker);

// The side that tiles and photo sides are measured against.
inline constexpr double kQVUrbanTileReferenceSide = 1024;
// The longest side of the smooth (blurred luminance) texture.
inline constexpr double kQVUrbanSmoothTextureSide = 512;

// Whether a texture of this size tiles: both sides whole powers of two of at most 1024 (the only
// sizes on which repeat wrapping works everywhere); every other texture is stretched.
inline bool qv_urbanIsTileableSize(cv::Size2d size) {
    auto tiles = [](double side) {
        if (side < 1 || side > kQVUrbanTileReferenceSide || side != std::floor(side)) return false;
        const auto n = static_cast<std::uint64_t>(side);
        return (n & (n - 1)) == 0;
    };
    return tiles(size.width) && tiles(size.height);
}

// How many times a tiling texture repeats across the photo: the photo measured as if its longer
// side were 1024 texels, over the texture's size. (1, 1) for a stretched one.
inline MVVector2 qv_urbanScaling(cv::Size2d inputSize, cv::Size2d textureSize, bool tileable) {
    if (!tileable) return {1, 1};
    const double s = std::min(kQVUrbanTileReferenceSide / inputSize.width, kQVUrbanTileReferenceSide / inputSize.height);
    return {static_cast<float>(std::round(inputSize.width * s) / textureSize.width),
            static_cast<float>(std::round(inputSize.height * s) / textureSize.height)};
}

// The angle of a rotation value in single precision; values other than 1 to 3 turn by nothing.
inline float qv_urbanRotationAngle(std::uint64_t rotation) {
    switch (rotation) {
        case QVUrbanRotation90: return static_cast<float>(M_PI_2);
        case QVUrbanRotation180: return static_cast<float>(M_PI);
        case QVUrbanRotation270: return static_cast<float>(3 * M_PI_2);
        default: return 0;
    }
}

// The turn of the urban texture's coordinates: columns (cos θ, −sin θ) and (sin θ, cos θ).
inline glm::mat2 qv_urbanRotationMatrix(std::uint64_t rotation) {
    const float t = qv_urbanRotationAngle(rotation);
    return glm::mat2(std::cos(t), -std::sin(t), std::sin(t), std::cos(t));
}

// The "aspectRatio" uniform: the photo's aspect ratio after the turn over the texture's.
inline float qv_urbanAspectRatio(cv::Size2d inputSize, std::uint64_t rotation, double textureAspectRatio) {
    const double r = inputSize.width / inputSize.height;
    const bool quarter = rotation == QVUrbanRotation90 || rotation == QVUrbanRotation270;
    return static_cast<float>((quarter ? 1 / r : r) / textureAspectRatio);
}

// The detail uniforms of a smoothness: above 0 no black details and no noise; at or below 0 black
// details with noise (1 − |s|^0.05) × 100, 100 at 0 and 0 at −1.
struct QVUrbanDetails {
    int blackDetails;
    float detailsNoise;
};
inline QVUrbanDetails qv_urbanDetailsForSmoothness(double smoothness) {
    if (smoothness > 0) return {0, 0};
    return {1, static_cast<float>((1 - std::pow(std::abs(smoothness), 0.05)) * 100)};
}

// The threshold a preset gives at intensity t, whatever threshold it stored: 0.3 to 0.7 from the
// base value 0.
inline double qv_urbanThresholdForPresetIntensity(double base, double t) { return base + 0.3 + 0.4 * t; }

// The size of the smooth texture: the photo scaled to fit 512 × 512, never larger than the photo.
// Every side is at least one pixel: a photo more than 1024 times longer than wide would otherwise
// round its short side to an empty texture.
inline cv::Size2d qv_urbanLuminanceSize(cv::Size2d inputSize) {
    const double s = std::min(kQVUrbanSmoothTextureSide / inputSize.width, kQVUrbanSmoothTextureSide / inputSize.height);
    if (s >= 1) return inputSize;
    return {std::max(1.0, std::round(inputSize.width * s)), std::max(1.0, std::round(inputSize.height * s))};
}

// The smooth texture's contents from the luminance (one byte channel), written over mapped RGBA
// memory of the same size: red the luminance blurred by a 5 × 5 Gaussian of sigma 1 with
// reflect-101 borders, green the same blur of red; blue and alpha keep what they held.
inline void qv_urbanWriteSmoothChannels(const cv::Mat& luminance, cv::Mat& rgba) {
    CV_Assert(luminance.type() == CV_8UC1 && rgba.type() == CV_8UC4 && luminance.size() == rgba.size());
    std::vector<cv::Mat> channels;
    cv::split(rgba, channels);
    cv::GaussianBlur(luminance, channels[0], cv::Size(5, 5), 1.0, 1.0, cv::BORDER_REFLECT_101);
    cv::GaussianBlur(channels[0], channels[1], cv::Size(5, 5), 1.0, 1.0, cv::BORDER_REFLECT_101);
    cv::merge(channels, rgba);
}
