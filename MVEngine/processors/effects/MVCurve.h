#pragma once

#include <opencv2/core.hpp>
#include <string>

#include "platform/foundation/Result.h"

// The engine's ten built-in tone curves: 1 x 256 single-channel 8-bit tables, entry i the output
// level for input level i. Each is read from the engine bundle on first use and kept for the life
// of the process; every call returns a header over that one storage, so callers treat the curves as
// read-only and copy one before changing it. Safe to call from any thread.
//
// A curve file that is missing, unreadable or not one grey row of 256 levels is refused where it
// is read: the refusal is logged with its reason and the curve is the identity, so the adjustment
// it belongs to leaves tones as they are instead of stopping the program.
//
// The positive and negative curves are the full-strength forms of their adjustments; users weight
// them against `identity` by the magnitude of their parameter.
class MVCurve {
public:
    MVCurve() = delete;

    static cv::Mat_<uchar> identity();
    static cv::Mat_<uchar> fillLight();
    static cv::Mat_<uchar> positiveHighlights();
    static cv::Mat_<uchar> negativeHighlights();
    static cv::Mat_<uchar> positiveShadows();
    static cv::Mat_<uchar> negativeShadows();
    static cv::Mat_<uchar> positiveBrightness();
    static cv::Mat_<uchar> negativeBrightness();
    static cv::Mat_<uchar> positiveContrast();
    static cv::Mat_<uchar> negativeContrast();

    // identity x (1 - weight) + curve x weight, as cv::addWeighted rounds and saturates it: a
    // full-strength curve applied at the strength `weight`.
    static cv::Mat_<uchar> blendedWithIdentity(const cv::Mat_<uchar>& curve, float weight);

    // One curve read from a bundle folder and checked for its 1 x 256 single-channel shape; an
    // error saying what is wrong with the file otherwise.
    static pf::Result<cv::Mat_<uchar>> loadCurve(const std::string& bundlePath, const std::string& name);
    // The step each operation above runs once on the engine bundle: the curve loadCurve reads, or
    // the identity after logging why the file was refused.
    static cv::Mat_<uchar> loadCurveOrIdentity(const std::string& bundlePath, const std::string& name);
};
