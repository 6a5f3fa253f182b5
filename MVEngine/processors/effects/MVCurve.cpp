#include "MVEngine/processors/effects/MVCurve.h"

#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVError.h"
#include "platform/foundation/Bundle.h"

namespace {

bool MVCurveIsLoadedCorrectly(const cv::Mat_<uchar>& curve) {
    return curve.rows == 1 && curve.cols == 256;
}

cv::Mat_<uchar> loadEngineCurve(const char* name) {
    const auto bundle = MVEngineBundle();
    MVParameterAssert(bundle, "Given image name '%s' cannot be found in the bundle %s", name, "MVEngine.bundle");
    return MVCurve::loadCurve(bundle->path().string(), name);
}

}  // namespace

cv::Mat_<uchar> MVCurve::loadCurve(const std::string& bundlePath, const std::string& name) {
    // Assigning a matrix of several 8-bit channels views it as one channel of channels x width
    // columns, so an RGB or palette image fails the size check below instead of being accepted.
    const auto bundle = pf::Bundle::atPath(bundlePath);
    MVParameterAssert(bundle, "Given image name '%s' cannot be found in the bundle %s", name.c_str(), bundlePath.c_str());
    auto loaded = MVLoadMatFromBundle(*bundle, name);
    // The engine's curves ship inside it: one missing or unreadable is a broken build, not outside
    // data, and stays a parameter assertion.
    MVParameterAssert(loaded.ok() || loaded.error().code() != MVErrorCodeFileNotFound,
                      "Given image name '%s' cannot be found in the bundle %s", name.c_str(), bundlePath.c_str());
    MVParameterAssert(loaded.ok(), "Curve image '%s' cannot be read: %s", name.c_str(),
                      loaded.ok() ? "" : loaded.error().localizedDescription().c_str());
    cv::Mat_<uchar> curve = loaded->reshape(1);
    MVAssert(MVCurveIsLoadedCorrectly(curve), "Could not load curve correctly");
    return curve;
}

cv::Mat_<uchar> MVCurve::blendedWithIdentity(const cv::Mat_<uchar>& curve, float weight) {
    cv::Mat_<uchar> blend;
    cv::addWeighted(identity(), 1.0 - weight, curve, weight, 0.0, blend);
    return blend;
}

// A function-local static is initialised once under the language's own guard; a failed first load
// throws out of the initialiser and the next call tries again.
#define MV_CURVE(operation, resource)                                   \
    cv::Mat_<uchar> MVCurve::operation() {                              \
        static const cv::Mat_<uchar> curve = loadEngineCurve(resource); \
        return curve;                                                   \
    }

MV_CURVE(identity, "IdentityCurve.png")
MV_CURVE(fillLight, "FillLightCurve.png")
MV_CURVE(positiveHighlights, "PositiveHighlightsCurve.png")
MV_CURVE(negativeHighlights, "NegativeHighlightsCurve.png")
MV_CURVE(positiveShadows, "PositiveShadowsCurve.png")
MV_CURVE(negativeShadows, "NegativeShadowsCurve.png")
MV_CURVE(positiveBrightness, "PositiveBrightnessCurve.png")
MV_CURVE(negativeBrightness, "NegativeBrightnessCurve.png")
MV_CURVE(positiveContrast, "PositiveContrastCurve.png")
MV_CURVE(negativeContrast, "NegativeContrastCurve.png")

#undef MV_CURVE
