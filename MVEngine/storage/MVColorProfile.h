#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>

#include "platform/foundation/Value.h"

// Colour profiles of image files (ICC, through lcms2). The engine works in sRGB: decoded pixels are
// converted from the profile their file embeds, and exports carry an sRGB profile.
class MVColorProfile {
public:
    // The ICC profile that exports embed: sRGB (IEC 61966-2-1), made once per process.
    static const pf::Data& sRGBProfileData();

    // Converts unpremultiplied pixels (CV_8UC1 gray or CV_8UC4 RGBA, alpha kept) from the embedded
    // profile to sRGB, in place. A gray profile converts CV_8UC1 pixels, and CV_8UC4 pixels whose
    // red, green and blue are equal everywhere (gray with alpha, widened by the decoder). A profile
    // that cannot be read, or whose colour space is not that of the pixels (an RGB profile on gray
    // pixels, a gray one on coloured pixels, a CMYK profile), leaves the pixels as they are:
    // the file is then taken to be sRGB, as files without a profile are. Answers whether the pixels
    // were converted.
    static bool convertToWorkingSpace(cv::Mat& pixels, const std::uint8_t* profile, std::size_t size);
};
