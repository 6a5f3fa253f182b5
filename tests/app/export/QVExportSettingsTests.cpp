/*
 * Checks the export choices: the format, quality and metadata each level fixes, how an image size
 * is cut down to a pixel budget and a largest side, how the biggest export size is found, and how
 * saved settings are read back. Sizes are compared with fixed numbers and then with ImageMagick,
 * run through a shell helper. The device profile and the current graphics context are shared
 * state, so the test that changes them resets them at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/export/QVExportCompressionType.h"
#include "app/export/QVExportMaxSize.h"
#include "app/export/QVExportQualityLevel.h"
#include "app/export/QVExportSettings.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace {

// Returns what the command writes to standard output, read in pieces of up to 256 bytes until the
// pipe ends. If the pipe cannot be opened the result is empty, which magick() takes as no answer.
std::string shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST(QVExportQualityLevelTest, EachLevelFixesItsFormatQualityAndMetadata) {
    struct Row {
        std::uint64_t level;
        std::uint64_t type;
        double compression;
        bool metadata;
        const char* title;
    };
    const Row rows[] = {{0, 0, 0.75, true, "JPEG 75"},
                        {1, 0, 0.95, true, "JPEG 95"},
                        {2, 1, 1.0, false, "PNG"},
                        {3, 2, 1.0, true, "TIFF"}};
    for (const auto& row : rows) {
        const QVExportQualityLevel level(row.level);
        EXPECT_EQ(level.compressionType().value(), row.type) << row.title;
        EXPECT_DOUBLE_EQ(level.compressionLevel(), row.compression) << row.title;
        EXPECT_EQ(level.supportsMetadata(), row.metadata) << row.title;
        EXPECT_EQ(level.singleWordDescription(), row.title);
        EXPECT_FALSE(level.shortDescription().empty());
    }
    EXPECT_EQ(QVExportQualityLevel::fieldNames(),
              (std::vector<std::string>{"QVExportQualityLevelJPEGLow", "QVExportQualityLevelJPEGHigh",
                                        "QVExportQualityLevelPNG", "QVExportQualityLevelTIFF"}));
    const QVExportCompressionType jpeg(QVExportCompressionTypeJPEG), tiff(QVExportCompressionTypeTIFF);
    EXPECT_EQ(jpeg.mimeType(), "image/jpg");
    EXPECT_EQ(jpeg.fileExtention(), "jpg");
    EXPECT_EQ(tiff.fileExtention(), "tiff");
    EXPECT_EQ(QVExportQualityLevel(1), QVExportQualityLevel(1));
}

// The reference: ImageMagick's pixel-count resize ("N@") followed by its shrink-only resize.
cv::Size magick(cv::Size source, std::uint64_t pixels, int side) {
    // Makes a blank image of the source size, shrinks it to the pixel budget, then into a side x
    // side box, and prints the resulting size. The backslash before > keeps the shell from reading
    // it as a redirection; ImageMagick takes the > as shrink only.
    const std::string command = "convert -size " + std::to_string(source.width) + "x" + std::to_string(source.height) +
                                " xc:white -resize " + std::to_string(pixels) + "@\\> -resize " + std::to_string(side) +
                                "x" + std::to_string(side) + "\\> -format '%w %h' info: 2>/dev/null";
    int width = 0, height = 0;
    // A missing tool prints nothing to parse, so the size is empty and its area of 0 tells the
    // test to skip the comparison.
    if (std::sscanf(shell(command).c_str(), "%d %d", &width, &height) != 2) return {};
    return {width, height};
}

TEST(QVImageRequestSizeConstrainedParametersTest, SizesFollowTheBudgetThenTheLargestSide) {
    const QVImageRequestSizeConstrainedParameters limits(2048, 4000000);
    struct Case {
        cv::Size source;
        double side;
        std::uint64_t pixels;
        cv::Size expected;
    };
    // The budget step rounds down: 4032 x 3024 within 1,048,576 pixels scales to 1182.4 x 886.8
    // and gives 1182 x 886. The side step rounds to the nearest: 5000 x 3000 is already within its
    // budget, and 3000 * 4096 / 5000 = 2457.6 gives 2458. No side falls below 1, as 3000 x 5
    // shows, and a limit of 0 means no limit.
    const Case cases[] = {
        {{4000, 3000}, 2048, 4000000, {2048, 1536}},
        {{1000, 800}, 2048, 4000000, {1000, 800}},
        {{4032, 3024}, 4096, 1048576, {1182, 886}},
        {{4032, 3024}, 4096, 4194304, {2364, 1773}},
        {{5000, 3000}, 4096, 16777216, {4096, 2458}},
        {{3000, 5}, 100, 0, {100, 1}},
        {{640, 480}, 0, 0, {640, 480}},
    };
    for (const auto& c : cases) {
        const QVImageRequestSizeConstrainedParameters p(c.side, c.pixels);
        auto out = p.outputSizeForImageSize(cv::Size2d(c.source));
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(*out, c.expected) << c.source;
    }
    // The pixel budget alone: 4000 x 3000 within 4,000,000 pixels keeps the ratio at 2309 x 1732.
    auto budgetOnly = QVImageRequestSizeConstrainedParameters(0, 4000000).outputSizeForImageSize({4000, 3000});
    EXPECT_EQ(*budgetOnly, cv::Size(2309, 1732));
    for (const auto& c : cases) {
        // The reference command needs both limits, so the rows with a 0 are left to the fixed
        // numbers above.
        if (c.side <= 0 || c.pixels == 0) continue;
        const cv::Size reference = magick(c.source, c.pixels, static_cast<int>(c.side));
        if (reference.area() == 0) QV_SKIP_WITHOUT_REFERENCE_TOOL("ImageMagick is not installed");
        EXPECT_EQ(
            *QVImageRequestSizeConstrainedParameters(c.side, c.pixels).outputSizeForImageSize(cv::Size2d(c.source)),
            reference)
            << c.source;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(limits.outputSizeForImageSize({nan, 10}).ok());
    EXPECT_FALSE(limits.outputSizeForImageSize({0, 10}).ok());
    // A NaN limit is accepted by the constructor and refused only when a size is asked for.
    EXPECT_FALSE(QVImageRequestSizeConstrainedParameters(nan, 0).outputSizeForImageSize({10, 10}).ok());
}

TEST(QVExportMaxSizeTest, TheLargestLimitFollowsTheGPUOrTheDeviceProfile) {
    EXPECT_EQ(QVExportMaxSize(QVExportMaxSizeSmall).maxResolution(), 1048576u);
    EXPECT_EQ(QVExportMaxSize(QVExportMaxSizeLarge).maxResolution(), 16777216u);
    // A copy, since the current profile outlives this test and has to be put back at the end.
    const auto saved = *pf::DeviceProfile::current();
    auto profile = saved;
    profile.maxTextureSize = 2048;
    pf::DeviceProfile::setCurrent(profile);
    // No context is current on this thread: the profile answers, never "unlimited".
    EXPECT_EQ(QVExportMaxSize(QVExportMaxSizeMax).maxResolution(), 2048u * 2048u);
    auto context = gputest::makeContext(3);
    MVGLContext::setCurrentContext(context);
    // The context's 4096 now wins over the profile's 2048: 4096 * 4096 = 16,777,216.
    context->setMaxTextureSize(4096);
    EXPECT_EQ(QVExportMaxSize(QVExportMaxSizeMax).maxResolution(), 16777216u);
    MVGLContext::setCurrentContext(nullptr);
    pf::DeviceProfile::setCurrent(saved);
    EXPECT_FALSE(pf::DeviceProfile::fromJSON(R"({"maxTextureSize": 0})").ok());
    EXPECT_EQ(pf::DeviceProfile::fromJSON(R"({"maxTextureSize": 8192})")->maxTextureSize, 8192u);
}

TEST(QVExportSettingsTest, RecordsOfEachVersionReadBackOrAreRefused) {
    auto fresh = QVExportSettings::make();
    EXPECT_EQ(fresh->qualityLevel(), QVExportQualityLevel(QVExportQualityLevelJPEGHigh));
    EXPECT_EQ(fresh->maxSize(), QVExportMaxSize(QVExportMaxSizeMax));
    EXPECT_FALSE(fresh->saveToQuarvelAlbum());
    fresh->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelTIFF));
    fresh->setMaxSize(QVExportMaxSize(QVExportMaxSizeSmall));
    auto archive = pf::KeyedArchiver::archivedData(pf::Value(fresh));
    ASSERT_TRUE(archive.ok());
    auto back = pf::KeyedUnarchiver::unarchiveObject<QVExportSettings>(*archive);
    ASSERT_TRUE(back.ok()) << back.error().debugDescription();
    EXPECT_EQ((*back)->qualityLevel(), QVExportQualityLevel(QVExportQualityLevelTIFF));
    EXPECT_EQ((*back)->maxSize(), QVExportMaxSize(QVExportMaxSizeSmall));

    struct Legacy {
        std::optional<std::uint64_t> quality;
        std::uint64_t level;
        std::uint64_t size;
    };
    // Version 0 records hold a single quality, which is split into a level and a size: 3 becomes
    // level 2 (PNG) with size 2. A missing quality reads like 0, and an unknown one such as 9
    // falls back to level 1 with size 1.
    const Legacy legacy[] = {{std::nullopt, 0, 0}, {0, 0, 0}, {1, 0, 1}, {2, 1, 2}, {3, 2, 2}, {9, 1, 1}};
    for (const auto& row : legacy) {
        pf::Dictionary stored{{"modelVersion", std::uint64_t{0}}};
        if (row.quality) stored.set("quality", pf::Value::fromStruct(QVExportQuality(*row.quality)));
        auto read = pf::Model::withDictionary<QVExportSettings>(stored);
        ASSERT_TRUE(read.ok()) << read.error().debugDescription();
        EXPECT_EQ((*read)->qualityLevel().value(), row.level);
        EXPECT_EQ((*read)->maxSize().value(), row.size);
        EXPECT_EQ((*read)->modelVersion(), 1u);
    }
    // Version 2 is newer than the version 1 that reading produces, so it is refused. A version 1
    // record with level 7, outside 0 to 3, is refused too, unlike the unknown quality of an old
    // record.
    EXPECT_FALSE(pf::Model::withDictionary<QVExportSettings>(pf::Dictionary{{"modelVersion", std::uint64_t{2}}}).ok());
    EXPECT_FALSE(pf::Model::withDictionary<QVExportSettings>(
                     pf::Dictionary{{"modelVersion", std::uint64_t{1}},
                                    {"qualityLevel", pf::Value::fromStruct(QVExportQualityLevel(7))}})
                     .ok());
}

}  // namespace
