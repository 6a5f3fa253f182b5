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
    cmsUInt32Number format = 0;
    cmsHPROFILE targetHandle = nullptr;
    if (pixels.type() == CV_8UC4 && space == cmsSigRgbData) {
        targetHandle = cmsCreate_sRGBProfile();
        format = TYPE_RGBA_8;
    } else if (pixels.type() == CV_8UC1 && space == cmsSigGrayData) {
        targetHandle = createGraySRGBProfile();
        format = TYPE_GRAY_8;
    }
    Profile target(targetHandle);
    if (!target.handle) return false;
    cmsHTRANSFORM transform =
        cmsCreateTransform(source.handle, format, target.handle, format, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
    if (!transform) return false;
    for (int y = 0; y < pixels.rows; ++y) {
        std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(pixels.cols));
    }
    cmsDeleteTransform(transform);
    return true;
}
