/*
 * Converts between platform colours and vectors component by component. The float conversions keep
 * values as they are apart from narrowing, and only the byte conversion limits the range.
 */
#include "MVKit/MVColorVector.h"

#include <cmath>

namespace {

unsigned char byteComponent(double component) {
    // The test below is written negated because every comparison with NaN is false. Both limits
    // are checked before rounding, so lround and the cast see values strictly between 0 and 255;
    // 0.2 gives 51.
    const double scaled = component * 255.0;
    if (!(scaled > 0)) return 0;  // NaN too
    if (scaled >= 255) return 255;
    return static_cast<unsigned char>(std::lround(scaled));
}

}  // namespace

MVVector4 mv_mvVector(const pf::Color& color) {
    return {static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
            static_cast<float>(color.alpha)};
}

MVVector4 mv_mvVectorHSVA(const pf::Color& color) {
    const pf::Color::HSB hsb = color.hsb();
    return {static_cast<float>(hsb.hue), static_cast<float>(hsb.saturation), static_cast<float>(hsb.brightness),
            static_cast<float>(hsb.alpha)};
}

cv::Vec4b mv_cvVector(const pf::Color& color) {
    return {byteComponent(color.red), byteComponent(color.green), byteComponent(color.blue),
            byteComponent(color.alpha)};
}

pf::Color mv_colorWithMVVector(MVVector4 vector) {
    return pf::Color::rgba(vector.x, vector.y, vector.z, vector.w);
}
