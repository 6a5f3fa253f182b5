#pragma once

#include <opencv2/core.hpp>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

// Encodes pixels into the bytes of a JPEG, PNG or TIFF file, with the image property
// dictionary's EXIF, GPS and TIFF entries written into the file (see MVImageProperties) and the
// encoder's options taken from it: the lossy compression quality (0 ... 1, JPEG) and the TIFF
// compression inside "{TIFF}" (1 none, 5 LZW, 8 deflate, 32773 PackBits).
//
// The pixels are encoded as stored, and the file carries their orientation, whatever orientation
// the dictionary holds. Four-channel pixels whose alpha is 255 throughout are written without
// alpha in PNG and TIFF; JPEG keeps no alpha.
class MVImageDestination {
public:
    // Every failure is MVErrorCodeFileWriteFailed with a description: an unknown type identifier,
    // pixels of another type than CV_8UC1 or CV_8UC4 or without pixels, or an encoder failure.
    static pf::Result<pf::Data> encode(const pf::Image& image, std::string_view uti, const pf::Value& properties);
    static pf::Result<pf::Data> encode(const cv::Mat& pixels, pf::ImageOrientation orientation, std::string_view uti,
                                       const pf::Value& properties);
};
