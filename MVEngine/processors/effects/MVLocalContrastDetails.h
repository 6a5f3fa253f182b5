#pragma once

#include <memory>
#include <opencv2/core.hpp>

class MVTexture;

// The local contrast that the film looks' structure and adjust's details add to a photo, kept
// apart from it: how far contrast-limited equalisation (clip limit 3, 8 × 8 tiles) moves each
// pixel's luminance, in levels / 255, signed.
//
// Equalisation stretches the 8-bit levels of a smooth gradient into a staircase of steps of
// several levels; added to the photo as it is, that staircase shows as contour lines. The
// difference is therefore taken in floating point and smoothed by a small Gaussian
// (kSmoothingSigma pixels) that melts the staircase while keeping the local contrast of
// structures larger than a few pixels, and stored in half floats, so that the photo keeps its own
// fine gradation and only the smooth difference is added to it.
class MVLocalContrastDetails {
public:
    static constexpr double kSmoothingSigma = 2.0;

    MVLocalContrastDetails() = delete;

    // A new one-channel half-float texture of the input's size holding the difference.
    static std::shared_ptr<MVTexture> differenceTextureForInput(const std::shared_ptr<MVTexture>& input);
    // The difference of one-byte luminance and its equalisation, as 32-bit floats in levels / 255.
    static cv::Mat differenceForLuminance(const cv::Mat& luminance, const cv::Mat& equalised);
    // A texture's one-channel half-float image as 32-bit floats.
    static cv::Mat floatImageOfTexture(MVTexture& texture);
};
