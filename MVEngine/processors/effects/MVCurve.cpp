/*
 * Loads tone curves as 256-entry lookup tables and blends them with the identity. Each built-in
 * curve's first call goes through loadEngineCurve and loadCurveOrIdentity to loadCurve, and the
 * result stays in a static of that function. loadCurve reports errors to its caller, while the two
 * wrappers log them and fall back to a table built in memory.
 */
#include "MVEngine/processors/effects/MVCurve.h"

#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVBundle.h"
#include "MVKit/MVError.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/Bundle.h"

namespace {

constexpr int kCurveLevels = 256;

// Looks at the shape only; the parameter's type already fixes one 8-bit channel.
bool MVCurveIsLoadedCorrectly(const cv::Mat_<uchar>& curve) {
    return curve.rows == 1 && curve.cols == kCurveLevels;
}

// Computed rather than taken from MVCurve::identity(), which itself loads a file: using that as
// the fallback would re-enter its static while it is still being initialised.
cv::Mat_<uchar> identityTable() {
    cv::Mat_<uchar> identity(1, kCurveLevels);
    for (int i = 0; i < kCurveLevels; ++i) identity(0, i) = static_cast<uchar>(i);
    return identity;
}

// Without an engine bundle there is no path to pass on, so this case is logged and answered here;
// the other failures are handled by loadCurveOrIdentity.
cv::Mat_<uchar> loadEngineCurve(const char* name) {
    const auto bundle = MVEngineBundle();
    if (!bundle) {
        MVLogError("The tone curve '%s' cannot be read: the engine's resources are missing; the curve leaves tones "
                   "unchanged",
                   name);
        return identityTable();
    }
    return MVCurve::loadCurveOrIdentity(bundle->path().string(), name);
}

}  // namespace

pf::Result<cv::Mat_<uchar>> MVCurve::loadCurve(const std::string& bundlePath, const std::string& name) {
    const auto bundle = pf::Bundle::atPath(bundlePath);
    if (!bundle)
        return mv_errorWithCodeDescription(
            MVErrorCodeFileNotFound,
            MVStringWithFormat("The tone curve '%s' cannot be found: there is no resource folder at %s", name.c_str(),
                               bundlePath.c_str()));
    auto loaded = MVLoadMatFromBundle(*bundle, name);
    // Keeps "not found" apart from other failures, which are all reported as a failed read, with
    // the loader's description included.
    if (!loaded)
        return mv_errorWithCodeDescription(loaded.error().code() == MVErrorCodeFileNotFound ? MVErrorCodeFileNotFound
                                                                                            : MVErrorCodeFileReadFailed,
                                           MVStringWithFormat("The tone curve '%s' cannot be read: %s", name.c_str(),
                                                              loaded.error().localizedDescription().c_str()));
    // Assigning a matrix of several 8-bit channels views it as one channel of channels x width
    // columns, so an RGB or palette image fails the size check below instead of being accepted.
    cv::Mat_<uchar> curve = loaded->reshape(1);
    // A three-channel image of 256 x 1 has become 768 columns by now and is refused. The message
    // gives width before height.
    if (!MVCurveIsLoadedCorrectly(curve))
        return mv_errorWithCodeDescription(
            MVErrorCodeFileReadFailed,
            MVStringWithFormat("The tone curve '%s' is not one row of 256 grey levels (it holds %d x %d values)",
                               name.c_str(), curve.cols, curve.rows));
    return curve;
}

cv::Mat_<uchar> MVCurve::loadCurveOrIdentity(const std::string& bundlePath, const std::string& name) {
    auto curve = loadCurve(bundlePath, name);
    if (curve) return *curve;
    MVLogError("%s; the curve leaves tones unchanged", curve.error().localizedDescription().c_str());
    return identityTable();
}

// For input level 100, a curve entry of 180 and a weight of 0.25, the result is 75 + 45 = 120. The
// weight is not limited here: 2 gives -100 + 360 = 260, saturated to 255. The blend goes into a
// new matrix, so the shared curves stay unchanged.
cv::Mat_<uchar> MVCurve::blendedWithIdentity(const cv::Mat_<uchar>& curve, float weight) {
    cv::Mat_<uchar> blend;
    cv::addWeighted(identity(), 1.0 - weight, curve, weight, 0.0, blend);
    return blend;
}

// A function-local static is initialised once under the language's own guard.
#define MV_CURVE(operation, resource)                                   \
    cv::Mat_<uchar> MVCurve::operation() {                              \
        static const cv::Mat_<uchar> curve = loadEngineCurve(resource); \
        return curve;                                                   \
    }

// A refused file is remembered too: the static then holds the identity table, and the file is
// neither read nor logged again while the process runs.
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
