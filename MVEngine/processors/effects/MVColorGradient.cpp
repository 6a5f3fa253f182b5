/*
 * Turns a list of coloured positions into a lookup strip of 8-bit RGBA samples. Points enter
 * through the constructor or setControlPoints, which apply the same three checks but answer a bad
 * list differently: one by assertion, the other by a returned error. Sampling relies on those
 * checks, since it reads the first two points unconditionally and divides by the distance between
 * neighbours. It walks the samples and the points together from left to right, and the texture is
 * made from the resulting matrix.
 */
#include "MVEngine/processors/effects/MVColorGradient.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"

MVColorGradientControlPoint::MVColorGradientControlPoint(double position, MVVector4 colorWithAlpha)
    : position_(position), color_(colorWithAlpha) {
    MVParameterAssert(position >= 0 && position <= 1, "Position should be in [0-1] range");
}

// Delegates to the RGBA constructor, so the position check there covers opaque points too.
MVColorGradientControlPoint::MVColorGradientControlPoint(double position, MVVector3 color)
    : MVColorGradientControlPoint(position, MVVector4{color.x, color.y, color.z, 1}) {}

std::shared_ptr<MVColorGradientControlPoint> MVColorGradientControlPoint::controlPointWithPosition(double position,
                                                                                                   MVVector3 color) {
    return std::make_shared<MVColorGradientControlPoint>(position, color);
}

std::shared_ptr<MVColorGradientControlPoint> MVColorGradientControlPoint::controlPointWithPosition(
    double position, MVVector4 colorWithAlpha) {
    return std::make_shared<MVColorGradientControlPoint>(position, colorWithAlpha);
}

namespace {

// The domain of the gradient's refusals when they come back as errors.
constexpr const char* kGradientErrorDomain = "MVColorGradient";

}  // namespace

// Returns the first failure found, with a code of its own: 1 for too few points, 2 for a missing
// one, 3 for positions out of order. Keep the conditions in step with validateInputs.
pf::Status MVColorGradient::validateControlPoints(const ControlPoints& controlPoints) {
    if (controlPoints.size() < 2)
        return pf::Error(kGradientErrorDomain, 1, "At least two points are required to construct the color gradient");
    for (std::size_t i = 0; i < controlPoints.size(); ++i) {
        if (!controlPoints[i])
            return pf::Error(kGradientErrorDomain, 2, "Given object is not of type MVColorGradientControlPoint");
        // The negated less-than refuses equal positions as well as falling ones; equal neighbours
        // would give sampleWithPoint0 a span of zero to divide by. The previous point was already
        // checked for null one iteration earlier.
        if (i > 0 && !(controlPoints[i - 1]->position() < controlPoints[i]->position()))
            return pf::Error(kGradientErrorDomain, 3, "Control points should be monotonically increasing");
    }
    return {};
}

void MVColorGradient::validateInputs(const ControlPoints& controlPoints) {
    MVParameterAssert(controlPoints.size() >= 2, "At least two points are required to construct the color gradient");
    for (std::size_t i = 0; i < controlPoints.size(); ++i) {
        const auto& obj = controlPoints[i];
        MVParameterAssert(obj != nullptr, "Given object is not of type MVColorGradientControlPoint");
        if (i == 0) continue;
        const auto& point0 = controlPoints[i - 1];
        const auto& point1 = obj;
        MVParameterAssert(point0->position() < point1->position(), "Control points should be monotonically increasing");
    }
}

MVColorGradient::MVColorGradient(ControlPoints controlPoints) {
    // Must come before the move, which takes the points out of the argument.
    validateInputs(controlPoints);
    controlPoints_ = std::move(controlPoints);
}

std::shared_ptr<MVColorGradient> MVColorGradient::identityGradient() {
    // Sampled at 256 points, column i holds i in red, green and blue and 255 in alpha.
    return std::make_shared<MVColorGradient>(
        ControlPoints{MVColorGradientControlPoint::controlPointWithPosition(0, MVVector3{0, 0, 0}),
                      MVColorGradientControlPoint::controlPointWithPosition(1, MVVector3{1, 1, 1})});
}

pf::Status MVColorGradient::setControlPoints(ControlPoints controlPoints) {
    if (auto status = validateControlPoints(controlPoints); !status) return status;
    controlPoints_ = std::move(controlPoints);
    return {};
}

MVVector4 MVColorGradient::sampleWithPoint0(const MVColorGradientControlPoint& point0,
                                            const MVColorGradientControlPoint& point1, double position) {
    const float d = static_cast<float>(position - point0.position());
    const float span = static_cast<float>(point1.position() - point0.position());
    const MVVector4 c0 = point0.color(), c1 = point1.color();
    // Interpolates first, then scales to bytes. Halfway between black at 0 and white at 1, d is
    // 0.5 and span 1, so 0.5 × 255 = 127.5 rounds to 128. The result is not clamped here; callers
    // that store bytes must do it.
    auto channel = [&](float a, float b) { return std::round((a + ((b - a) * d) / span) * 255.0f); };
    return {channel(c0.x, c1.x), channel(c0.y, c1.y), channel(c0.z, c1.z), channel(c0.w, c1.w)};
}

cv::Mat MVColorGradient::matWithSamplingPoints(unsigned numberOfPoints) const {
    MVParameterAssert(numberOfPoints >= 2, "Number of bins in the texture should be larger than 2");
    cv::Mat mat(1, static_cast<int>(numberOfPoints), CV_8UC4);
    // Plain pointers suffice: controlPoints_ owns the points and is not changed during the loop.
    const MVColorGradientControlPoint* left = controlPoints_[0].get();
    const MVColorGradientControlPoint* right = controlPoints_[1].get();
    std::size_t r = 1;
    for (unsigned i = 0; i < numberOfPoints; ++i) {
        // Dividing by n - 1 puts the first sample at exactly 0 and the last at exactly 1; five
        // samples fall at 0, 0.25, 0.5, 0.75 and 1.
        const double t = static_cast<double>(i) / static_cast<double>(numberOfPoints - 1);
        // A sample exactly on an inner point moves on to the pair that starts there. With points
        // at 0, 0.5 and 1 and five samples, columns 0 and 1 use the first pair and columns 2 to 4
        // the second. The bound on r keeps the last pair in use to the end, so samples past the
        // last point continue its line.
        if (t >= right->position() && r < controlPoints_.size() - 1) {
            left = right;
            right = controlPoints_[++r].get();
        }
        const MVVector4 v = sampleWithPoint0(*left, *right, t);
        // Extrapolated or out-of-range colours saturate rather than wrapping around a byte.
        mat.at<cv::Vec4b>(0, static_cast<int>(i)) =
            cv::Vec4b(cv::saturate_cast<uchar>(v.x), cv::saturate_cast<uchar>(v.y), cv::saturate_cast<uchar>(v.z),
                      cv::saturate_cast<uchar>(v.w));
    }
    return mat;
}

std::shared_ptr<MVTexture> MVColorGradient::textureWithSamplingPoints(unsigned numberOfPoints) const {
    MVParameterAssert(numberOfPoints >= 2, "Number of bins in the texture should be larger than 2");
    return MVTexture::textureWithImage(matWithSamplingPoints(numberOfPoints));
}
