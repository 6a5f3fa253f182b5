#include "platform/graphics/ColorProfile.h"

#include <lcms2.h>

#include <array>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "platform/foundation/LogSink.h"

namespace pf {

// The helpers have a namespace of their own: the platform's sources compile merged into larger units.
namespace {
namespace colorprofile {

// lcms2 reports damaged profiles to a process-wide handler that prints; a damaged profile is
// answered here by its outcome instead.
void silenceLittleCMS() {
    static std::once_flag once;
    std::call_once(once, [] { cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {}); });
}

struct ProfileHandle {
    cmsHPROFILE handle = nullptr;
    explicit ProfileHandle(cmsHPROFILE h) : handle(h) {}
    ~ProfileHandle() {
        if (handle) cmsCloseProfile(handle);
    }
    ProfileHandle(const ProfileHandle&) = delete;
    ProfileHandle& operator=(const ProfileHandle&) = delete;
};

Data savedProfile(cmsHPROFILE profile) {
    ProfileHandle closed(profile);
    Data bytes;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
    }
    return bytes;
}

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

// What a profile turns into once: an RGB transform to sRGB, or for a gray profile the table of
// its 256 levels in the working space's gray (converted in floating point and without lcms2's
// 8-bit shortcuts, which are several levels off on gray).
struct Conversion {
    Data profile;
    cmsColorSpaceSignature space = cmsSigRgbData;
    cmsHTRANSFORM transform = nullptr;
    std::array<std::uint8_t, 256> grayLevels{};
    std::string unreadable;  // why the profile is not used, when it is not
    Conversion() = default;
    ~Conversion() {
        if (transform) cmsDeleteTransform(transform);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
};

std::string describedSpace(cmsColorSpaceSignature space) {
    switch (space) {
        case cmsSigCmykData:
            return "CMYK";
        case cmsSigLabData:
            return "Lab";
        case cmsSigXYZData:
            return "XYZ";
        default:
            return "an unknown";
    }
}

std::shared_ptr<Conversion> makeConversion(const std::uint8_t* bytes, std::size_t size) {
    auto conversion = std::make_shared<Conversion>();
    conversion->profile.assign(bytes, bytes + size);
    ProfileHandle source(cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size)));
    if (!source.handle) {
        conversion->unreadable = "the profile is damaged";
        return conversion;
    }
    const cmsProfileClassSignature profileClass = cmsGetDeviceClass(source.handle);
    if (profileClass == cmsSigLinkClass || profileClass == cmsSigAbstractClass || profileClass == cmsSigNamedColorClass) {
        conversion->unreadable = "the profile is of a class that does not describe a photo's colours";
        return conversion;
    }
    conversion->space = cmsGetColorSpace(source.handle);
    if (conversion->space == cmsSigGrayData) {
        ProfileHandle target(createGraySRGBProfile());
        cmsHTRANSFORM transform =
            target.handle ? cmsCreateTransform(source.handle, TYPE_GRAY_FLT, target.handle, TYPE_GRAY_FLT,
                                               INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE)
                          : nullptr;
        if (!transform) {
            conversion->unreadable = "the gray profile cannot be converted";
            return conversion;
        }
        float levels[256], converted[256];
        for (int i = 0; i < 256; ++i) levels[i] = static_cast<float>(i) / 255;
        cmsDoTransform(transform, levels, converted, 256);
        cmsDeleteTransform(transform);
        for (int i = 0; i < 256; ++i) conversion->grayLevels[i] = cv::saturate_cast<std::uint8_t>(double(converted[i]) * 255);
        return conversion;
    }
    if (conversion->space != cmsSigRgbData) {
        conversion->unreadable = "the profile is of " + describedSpace(conversion->space) + " colour space";
        return conversion;
    }
    ProfileHandle target(cmsCreate_sRGBProfile());
    // Without lcms2's one-pixel cache, one transform serves several threads at once.
    conversion->transform = target.handle ? cmsCreateTransform(source.handle, TYPE_RGBA_8, target.handle, TYPE_RGBA_8,
                                                               INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE)
                                          : nullptr;
    if (!conversion->transform) conversion->unreadable = "the profile cannot be converted to sRGB";
    return conversion;
}

// The conversions of the last few profiles seen, the most recent first.
class ConversionCache {
public:
    std::shared_ptr<Conversion> conversionOf(const std::uint8_t* bytes, std::size_t size) {
        {
            std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                const Data& profile = (*it)->profile;
                if (profile.size() == size && std::memcmp(profile.data(), bytes, size) == 0) {
                    auto found = *it;
                    entries_.splice(entries_.begin(), entries_, it);
                    return found;
                }
            }
        }
        // Made outside the lock: two threads meeting a new profile at once may both make it.
        auto made = makeConversion(bytes, size);
        std::lock_guard lock(mutex_);
        entries_.push_front(made);
        if (entries_.size() > capacity) entries_.pop_back();
        return made;
    }

private:
    static constexpr std::size_t capacity = 8;
    std::mutex mutex_;
    std::list<std::shared_ptr<Conversion>> entries_;
};

ConversionCache& conversionCache() {
    static ConversionCache* cache = new ConversionCache;  // used by decoding threads until the end
    return *cache;
}

void convertGrayLevels(cv::Mat& pixels, const std::array<std::uint8_t, 256>& table, int colourChannels, int stride) {
    for (int y = 0; y < pixels.rows; ++y) {
        std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        for (int x = 0; x < pixels.cols; ++x)
            for (int c = 0; c < colourChannels; ++c) row[x * stride + c] = table[row[x * stride + c]];
    }
}

// Below this many pixels a conversion runs on the calling thread alone.
constexpr int pixelsPerBand = 1 << 18;

void convertRGBA(cv::Mat& pixels, cmsHTRANSFORM transform) {
    const int rowsPerBand = std::max(1, pixelsPerBand / std::max(1, pixels.cols));
    const int bands = (pixels.rows + rowsPerBand - 1) / rowsPerBand;
    auto convertBands = [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            const int top = band * rowsPerBand, bottom = std::min(pixels.rows, top + rowsPerBand);
            for (int y = top; y < bottom; ++y) {
                std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
                cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(pixels.cols));
            }
        }
    };
    if (bands <= 1)
        convertBands(cv::Range(0, bands));
    else
        cv::parallel_for_(cv::Range(0, bands), convertBands);
}

}  // namespace colorprofile
}  // namespace

const Data& ColorProfile::sRGBProfileData() {
    static const Data data = [] {
        colorprofile::silenceLittleCMS();
        return colorprofile::savedProfile(cmsCreate_sRGBProfile());
    }();
    return data;
}

const Data& ColorProfile::adobeRGBProfileData() {
    static const Data data = [] {
        colorprofile::silenceLittleCMS();
        const cmsCIExyY white{0.3127, 0.3290, 1};
        const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 563.0 / 256.0);
        if (!curve) return Data();
        cmsToneCurve* curves[3] = {curve, curve, curve};
        cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(curve);
        return colorprofile::savedProfile(profile);
    }();
    return data;
}

ColorProfile::Outcome ColorProfile::convertToWorkingSpace(cv::Mat& pixels, const std::uint8_t* profile,
                                                          std::size_t size) {
    Outcome outcome;
    if (!profile || size == 0 || pixels.empty()) return outcome;
    // Our own exports: already in the working space.
    const Data& own = sRGBProfileData();
    if (size == own.size() && std::memcmp(profile, own.data(), size) == 0) return outcome;
    if (size < 128) {
        outcome.kind = Outcome::Unreadable;
        outcome.reason = "the profile is cut short";
        return outcome;
    }
    colorprofile::silenceLittleCMS();
    const auto conversion = colorprofile::conversionCache().conversionOf(profile, size);
    if (!conversion->unreadable.empty()) {
        outcome.kind = Outcome::Unreadable;
        outcome.reason = conversion->unreadable;
        return outcome;
    }
    if (conversion->space == cmsSigGrayData) {
        if (pixels.type() == CV_8UC1) {
            colorprofile::convertGrayLevels(pixels, conversion->grayLevels, 1, 1);
        } else if (pixels.type() == CV_8UC4 && colorprofile::isGrayWithAlpha(pixels)) {
            colorprofile::convertGrayLevels(pixels, conversion->grayLevels, 3, 4);
        } else {
            outcome.kind = Outcome::Unreadable;
            outcome.reason = "a gray profile does not describe a colour photo";
            return outcome;
        }
        outcome.kind = Outcome::Converted;
        return outcome;
    }
    if (pixels.type() != CV_8UC4) {
        outcome.kind = Outcome::Unreadable;
        outcome.reason = "a colour profile does not describe a gray photo";
        return outcome;
    }
    colorprofile::convertRGBA(pixels, conversion->transform);
    outcome.kind = Outcome::Converted;
    return outcome;
}

void ColorProfile::logOutcomeOfPhoto(const Outcome& outcome, const std::string& photoName) {
    if (outcome.kind != Outcome::Unreadable) return;
    static std::mutex mutex;
    static auto* logged = new std::unordered_set<std::string>;  // used by decoding threads until the end
    {
        std::lock_guard lock(mutex);
        if (!logged->insert(photoName).second) return;
    }
    log(LogLevel::Warning, "“" + photoName + "” is shown as sRGB: its colour profile cannot be used (" +
                               outcome.reason + ")");
}

}  // namespace pf
