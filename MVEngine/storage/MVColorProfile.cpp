#include "MVEngine/storage/MVColorProfile.h"

#include <lcms2.h>

#include <cstring>
#include <mutex>

namespace {

// lcms2 reports damaged profiles to a process-wide handler that prints; a damaged profile is
// answered here by ignoring it.
void silenceLittleCMS() {
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {}); });
}

struct Profile {
    cmsHPROFILE handle = nullptr;
    explicit Profile(cmsHPROFILE h) : handle(h) {}
    ~Profile() {
        if (handle) cmsCloseProfile(handle);
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
};

// Gray in the sRGB tone curve, the gray counterpart of the working space.
cmsHPROFILE createGraySRGBProfile() {
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    if (!curve) return nullptr;
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return profile;
}

// Whether every pixel's red, green and blue are equal: gray that a decoder widened to RGBA to
// keep its alpha.
bool isGrayWithAlpha(const cv::Mat& rgba) {
    for (int y = 0; y < rgba.rows; ++y) {
        const cv::Vec4b* row = rgba.ptr<cv::Vec4b>(y);
        for (int x = 0; x < rgba.cols; ++x)
            if (row[x][0] != row[x][1] || row[x][0] != row[x][2]) return false;
    }
    return true;
}

// Converts the gray level held by the first `colourChannels` of every pixel of `pixels` (8 bits,
// `stride` channels) from the gray profile to the working space's gray. An 8-bit gray image has
// 256 levels: each is converted once, in floating point and without lcms2's 8-bit shortcuts
// (which are several levels off on gray), into a table the pixels are then looked up in.
bool convertGray(cv::Mat& pixels, cmsHPROFILE source, int colourChannels, int stride) {
    Profile target(createGraySRGBProfile());
    if (!target.handle) return false;
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_GRAY_FLT, target.handle, TYPE_GRAY_FLT, INTENT_PERCEPTUAL,
                                                 cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    if (!transform) return false;
    float levels[256], converted[256];
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<float>(i) / 255;
    cmsDoTransform(transform, levels, converted, 256);
    cmsDeleteTransform(transform);
    cv::Mat table(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        table.at<std::uint8_t>(i) = cv::saturate_cast<std::uint8_t>(double(converted[i]) * 255);
    for (int y = 0; y < pixels.rows; ++y) {
        std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        for (int x = 0; x < pixels.cols; ++x)
            for (int c = 0; c < colourChannels; ++c) row[x * stride + c] = table.at<std::uint8_t>(row[x * stride + c]);
    }
    return true;
}

}  // namespace

const pf::Data& MVColorProfile::sRGBProfileData() {
    static const pf::Data data = [] {
        silenceLittleCMS();
        Profile profile(cmsCreate_sRGBProfile());
        pf::Data bytes;
        cmsUInt32Number size = 0;
        if (profile.handle && cmsSaveProfileToMem(profile.handle, nullptr, &size) && size > 0) {
            bytes.resize(size);
            if (!cmsSaveProfileToMem(profile.handle, bytes.data(), &size)) bytes.clear();
        }
        return bytes;
    }();
    return data;
}

bool MVColorProfile::convertToWorkingSpace(cv::Mat& pixels, const std::uint8_t* profile, std::size_t size) {
    if (!profile || size < 128 || pixels.empty()) return false;
    // Our own exports: already in the working space.
    const pf::Data& own = sRGBProfileData();
    if (size == own.size() && std::memcmp(profile, own.data(), size) == 0) return false;
    silenceLittleCMS();
    Profile source(cmsOpenProfileFromMem(profile, static_cast<cmsUInt32Number>(size)));
    if (!source.handle) return false;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.handle);
    if (space == cmsSigGrayData) {
        if (pixels.type() == CV_8UC1) return convertGray(pixels, source.handle, 1, 1);
        if (pixels.type() == CV_8UC4 && isGrayWithAlpha(pixels)) return convertGray(pixels, source.handle, 3, 4);
        return false;
    }
    if (pixels.type() != CV_8UC4 || space != cmsSigRgbData) return false;
    Profile target(cmsCreate_sRGBProfile());
    if (!target.handle) return false;
    cmsHTRANSFORM transform = cmsCreateTransform(source.handle, TYPE_RGBA_8, target.handle, TYPE_RGBA_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    if (!transform) return false;
    for (int y = 0; y < pixels.rows; ++y) {
        std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(pixels.cols));
    }
    cmsDeleteTransform(transform);
    return true;
}
