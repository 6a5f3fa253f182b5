#include <gtest/gtest.h>
#include <lcms2.h>

#include <random>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/graphics/ColorProfile.h"
#include "tests/support/ColourTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace ColorProfileConversionTests {

using Bytes = std::vector<std::uint8_t>;

struct OpenedProfile {
    cmsHPROFILE handle;
    explicit OpenedProfile(const Bytes& bytes)
        : handle(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()))) {}
    ~OpenedProfile() {
        if (handle) cmsCloseProfile(handle);
    }
};

Bytes saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The same colours as the profile's, held in a lookup table (an RGB-to-Lab table of 33 steps a
// side, as scanner and printer software writes profiles) instead of curves and primaries.
Bytes tableProfileOf(const Bytes& matrixShaper) {
    OpenedProfile source(matrixShaper);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(source.handle, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL,
                                             cmsFLAGS_GRIDPOINTS(33) | cmsFLAGS_NOCACHE);
    cmsHPROFILE table = cmsTransform2DeviceLink(toLab, 4.3, 0);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    // A device link from RGB to Lab is, with another class, an input profile whose table gives
    // the connection space's Lab.
    cmsSetDeviceClass(table, cmsSigInputClass);
    cmsSetPCS(table, cmsSigLabData);
    return saved(table);
}

// lcms2's own conversion of the colours to sRGB, in floating point without its 8-bit shortcuts.
cv::Mat referenceOf(const cv::Mat& rgba, const Bytes& profile) {
    OpenedProfile source(profile);
    cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source.handle, TYPE_RGB_FLT, sRGB, TYPE_RGB_FLT, INTENT_PERCEPTUAL,
                                                 cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    cmsCloseProfile(sRGB);
    cv::Mat out = rgba.clone();
    if (!transform) return {};
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            float in[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f}, converted[3];
            cmsDoTransform(transform, in, converted, 1);
            for (int c = 0; c < 3; ++c) out.at<cv::Vec4b>(y, x)[c] = cv::saturate_cast<std::uint8_t>(converted[c] * 255);
        }
    cmsDeleteTransform(transform);
    return out;
}

// Every grey level and random colours of every saturation, with varied alpha.
cv::Mat colours() {
    cv::Mat rgba(64, 512, CV_8UC4);
    std::mt19937 random(7);
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            cv::Vec4b& p = rgba.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(random() & 0xFF);
            if (y == 0) p = cv::Vec4b(x / 2, x / 2, x / 2, 255);
        }
    return rgba;
}

// Profiles of curves and primaries, and one of a lookup table, converted in place: each colour
// as lcms2 converts it in floating point (the table's within its interpolation), alpha kept; the
// same profile gives the same pixels when several threads convert at once.
TEST(ColorProfileConversion, ProfilesOfEveryFormConvertAsLittleCMSDoes) {
    const Bytes displayP3 = qvtest::displayP3Profile(), proPhoto = qvtest::proPhotoProfile();
    const Bytes adobe = qvtest::bytesOfFile(qvtest::fixturePath("colour/compatibleWithAdobeRGB1998.icc"));
    const Bytes sRGB = qvtest::bytesOfFile(qvtest::fixturePath("colour/sRGB.icc"));
    ASSERT_FALSE(adobe.empty());
    struct Case {
        const char* name;
        Bytes profile;
        Bytes reference;  // the profile lcms2 converts in floating point
        double tolerance;
    };
    const Case cases[] = {
        {"Display P3", displayP3, displayP3, 1},
        {"Adobe RGB", adobe, adobe, 1},
        {"ProPhoto", proPhoto, proPhoto, 1},
        {"sRGB from another program", sRGB, sRGB, 1},
        {"Display P3 as a table", tableProfileOf(displayP3), tableProfileOf(displayP3), 2},
    };
    const cv::Mat input = colours();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat expected = referenceOf(input, c.reference);
        ASSERT_FALSE(expected.empty());
        cv::Mat pixels = input.clone();
        const auto outcome = pf::ColorProfile::convertToWorkingSpace(pixels, c.profile.data(), c.profile.size());
        EXPECT_EQ(outcome.kind, pf::ColorProfile::Outcome::Converted) << outcome.reason;
        std::vector<cv::Mat> got, want, given;
        cv::split(pixels, got);
        cv::split(expected, want);
        cv::split(input, given);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LE(cv::norm(got[channel], want[channel], cv::NORM_INF), c.tolerance) << "channel " << channel;
        EXPECT_EQ(cv::norm(got[3], given[3], cv::NORM_INF), 0) << "alpha is kept";

        // Four threads at once on copies, the profile's conversion shared.
        std::vector<cv::Mat> copies(4, cv::Mat());
        std::vector<std::thread> threads;
        for (auto& copy : copies) {
            copy = input.clone();
            threads.emplace_back([&copy, &c] { pf::ColorProfile::convertToWorkingSpace(copy, c.profile.data(), c.profile.size()); });
        }
        for (auto& thread : threads) thread.join();
        for (const auto& copy : copies) EXPECT_EQ(cv::norm(copy, pixels, cv::NORM_INF), 0);
    }
}

// Profiles that do not describe a photo's colours, and damaged ones, leave the pixels as they are
// and say why: the photo is then taken to be sRGB.
TEST(ColorProfileConversion, ProfilesThatCannotBeUsedLeaveThePixelsAndSayWhy) {
    const Bytes displayP3 = qvtest::displayP3Profile();
    Bytes link;
    {
        OpenedProfile p3(displayP3);
        cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
        cmsHTRANSFORM transform = cmsCreateTransform(p3.handle, TYPE_RGB_8, sRGB, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
        link = saved(cmsTransform2DeviceLink(transform, 4.3, 0));
        cmsDeleteTransform(transform);
        cmsCloseProfile(sRGB);
    }
    Bytes cut(displayP3.begin(), displayP3.begin() + displayP3.size() / 2);
    Bytes noise(900);
    std::mt19937 random(3);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    const Bytes abstractLab = saved(cmsCreateLab4Profile(nullptr));
    cmsHPROFILE labInput = cmsCreateLab4Profile(nullptr);
    cmsSetDeviceClass(labInput, cmsSigInputClass);
    const Bytes lab = saved(labInput);
    struct Case {
        const char* name;
        Bytes profile;
        const char* reason;
    };
    const Case cases[] = {
        {"a device link", link, "class"},
        {"cut in half", cut, "damaged"},
        {"noise", noise, "damaged"},
        {"too short to be one", Bytes(40, 1), "cut short"},
        {"an abstract profile", abstractLab, "class"},
        {"of Lab colours", lab, "Lab"},
    };
    const cv::Mat input = colours();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat pixels = input.clone();
        const auto outcome = pf::ColorProfile::convertToWorkingSpace(pixels, c.profile.data(), c.profile.size());
        EXPECT_EQ(outcome.kind, pf::ColorProfile::Outcome::Unreadable);
        EXPECT_NE(outcome.reason.find(c.reason), std::string::npos) << outcome.reason;
        EXPECT_EQ(cv::norm(pixels, input, cv::NORM_INF), 0);
    }
    // No profile, and the working space's own: nothing to do.
    cv::Mat pixels = input.clone();
    EXPECT_EQ(pf::ColorProfile::convertToWorkingSpace(pixels, nullptr, 0).kind, pf::ColorProfile::Outcome::Unchanged);
    const pf::Data& own = pf::ColorProfile::sRGBProfileData();
    EXPECT_EQ(pf::ColorProfile::convertToWorkingSpace(pixels, own.data(), own.size()).kind,
              pf::ColorProfile::Outcome::Unchanged);
    EXPECT_EQ(cv::norm(pixels, input, cv::NORM_INF), 0);
}

}  // namespace ColorProfileConversionTests
}  // namespace
