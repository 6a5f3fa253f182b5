/*
 * Checks how large a photo may be once loaded, and that loading delivers it at that size. Each
 * case installs a device profile for its own scope, since memory decides the pixel budget and the
 * profile's texture side caps the dimensions. The load returns an operation that the test starts
 * itself, then the main run loop is run until the result arrives.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "app/export/QVImageMetadata.h"
#include "app/library/assets/QVAssetLoading.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAssetLoadingTests {

// Runs the test body under another device profile and puts the previous one back.
class DeviceProfileScope {
public:
    // The current profile is copied in the initializer list, before the body replaces it.
    explicit DeviceProfileScope(pf::DeviceProfile profile) : previous_(*pf::DeviceProfile::current()) {
        pf::DeviceProfile::setCurrent(profile);
    }
    // Also runs when an ASSERT leaves the test early, so a failure does not carry the profile into
    // later tests.
    ~DeviceProfileScope() { pf::DeviceProfile::setCurrent(previous_); }

private:
    pf::DeviceProfile previous_;
};

TEST(QVAssetLoadingTest, ThePixelBudgetIsTheRowOfTheClosestMemorySize) {
    struct Case {
        std::uint64_t memory, budget;
    };
    // The budgets are 19, 35, 50, 5 and 5 times 2^20 pixels. 400 MiB and 512 MiB share one budget,
    // since a size takes the nearest row.
    for (const Case& c :
         {Case{1'037'041'664ull, 19'922'944ull}, Case{3'000'000'000ull, 36'700'160ull}, Case{8ull << 30, 52'428'800ull},
          Case{400ull << 20, 5'242'880ull}, Case{536'870'912ull, 5'242'880ull}}) {
        pf::DeviceProfile profile;
        profile.physicalMemory = c.memory;
        DeviceProfileScope scope(profile);
        EXPECT_EQ(qv_maxPixelCount(), c.budget) << c.memory;
    }
}

TEST(QVAssetLoadingTest, APhotoLoadsWithinTheLargestTextureSideAndTheBudgetInRGBA) {
    qvtest::TemporaryDirectory folder;
    const auto grey = folder.path() / "grey.png";
    ASSERT_TRUE(cv::imwrite(grey.string(), cv::Mat(120, 400, CV_8UC1, cv::Scalar(77))));

    pf::DeviceProfile profile;
    profile.maxTextureSize = 300;  // no GL context is current here: the profile's side applies
    profile.physicalMemory = 512ull << 20;
    DeviceProfileScope scope(profile);

    struct Case {
        std::string file;
        cv::Size expected;
    };
    // The side decides here, not the budget: 300 × 225 is 67,500 pixels against 5,242,880. The
    // grey image is 400 wide and 120 high, so it shrinks by 300/400 to 300 × 90.
    for (const Case& c :
         {Case{qvtest::fixturePath("photos/leuvenA.jpg").string(), {300, 225}}, Case{grey.string(), {300, 90}}}) {
        SCOPED_TRACE(c.file);
        auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(c.file));
        std::shared_ptr<pf::Image> loaded;
        std::shared_ptr<const QVImageMetadata> metadata;
        std::vector<double> progress;
        // The blocks write to locals by reference, so the run loop below has to see the load
        // through before these go out of scope.
        auto operation = qv_loadDeviceCompliantAsset(
            *asset,
            [&](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> m) {
                loaded = std::move(image);
                metadata = std::move(m);
            },
            nullptr, [&](double fraction) { progress.push_back(fraction); });
        ASSERT_TRUE(operation);
        EXPECT_TRUE(operation->progress());  // handed to the request
        operation->start();
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return loaded != nullptr; }, 20));
        EXPECT_EQ(loaded->pixelWidth(), c.expected.width);
        EXPECT_EQ(loaded->pixelHeight(), c.expected.height);
        // The grey file is written with one channel and still arrives with four.
        EXPECT_EQ(loaded->mat().type(), CV_8UC4);
        ASSERT_TRUE(metadata);
    }

    // Without a success block the request is still made and runs.
    auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(grey.string()));
    // With no block to receive the image, it is read from the finished operation.
    auto operation = qv_loadDeviceCompliantAsset(*asset, nullptr, nullptr, nullptr);
    ASSERT_TRUE(operation);
    operation->start();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return operation->isFinished(); }, 20));
    ASSERT_TRUE(operation->image());
    EXPECT_EQ(operation->image()->pixelWidth(), 300);
}

}  // namespace QVAssetLoadingTests
}  // namespace
