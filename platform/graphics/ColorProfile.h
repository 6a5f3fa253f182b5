#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "platform/foundation/Value.h"

namespace pf {

// Colour profiles of image files (ICC, through lcms2). Pixels are worked on in sRGB: decoded
// pixels are converted from the profile their file embeds (or that its EXIF names), and exports
// carry an sRGB profile.
//
// The transform of a profile is made once and kept (a few profiles, the last used), so that a
// strip of thumbnails of one camera's photos builds it once; transforms are used from several
// decoding threads at once.
class ColorProfile {
public:
    // The ICC profile that exports embed: sRGB (IEC 61966-2-1), made once per process.
    static const Data& sRGBProfileData();
    // Adobe RGB (1998): D65 white, its primaries and a gamma of 563/256. Cameras that shoot in
    // it often say so in their EXIF alone (interoperability index "R03"), without a profile.
    static const Data& adobeRGBProfileData();

    // What became of a profile.
    struct Outcome {
        enum Kind {
            Unchanged,   // no profile, or sRGB already: the pixels are as they were
            Converted,   // the pixels were converted to sRGB
            Unreadable,  // the profile is damaged, or of a class or colour space that does not
                         // describe the pixels: they are taken to be sRGB, as files without one are
        };
        Kind kind = Unchanged;
        // For Unreadable: what is wrong with it, in words.
        std::string reason;
        explicit operator bool() const { return kind == Converted; }
    };

    // Converts unpremultiplied pixels (CV_8UC1 gray or CV_8UC4 RGBA, alpha kept) from the embedded
    // profile to sRGB, in place. A gray profile converts CV_8UC1 pixels, and CV_8UC4 pixels whose
    // red, green and blue are equal everywhere (gray with alpha, widened by the decoder). An RGB
    // profile on gray pixels, a gray one on coloured pixels, a CMYK or Lab profile, a device link
    // or abstract profile, or one that cannot be read leaves the pixels as they are (Unreadable).
    // Large images are converted in bands on several threads.
    static Outcome convertToWorkingSpace(cv::Mat& pixels, const std::uint8_t* profile, std::size_t size);

    // For an Unreadable outcome: one warning naming the photo (its file's name) and the reason,
    // once per photo in the process however often it is decoded (each thumbnail and each size).
    static void logOutcomeOfPhoto(const Outcome& outcome, const std::string& photoName);
};

}  // namespace pf
