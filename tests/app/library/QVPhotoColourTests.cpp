#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/LogSink.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/ColourTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVPhotoColourTests {

// Colours of every hue at several saturations and lightnesses, the saturated ones beyond sRGB in
// the wide spaces, and a grey ramp.
cv::Mat testPattern() {
    cv::Mat hsv(48, 96, CV_8UC3);
    for (int y = 0; y < hsv.rows; ++y)
        for (int x = 0; x < hsv.cols; ++x)
            hsv.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<std::uint8_t>(x * 180 / hsv.cols),
                                                static_cast<std::uint8_t>(255 - (y % 16) * 12),
                                                static_cast<std::uint8_t>(255 - (y / 16) * 60));
    cv::Mat bgr;
    cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
    for (int x = 0; x < bgr.cols; ++x) bgr.at<cv::Vec3b>(bgr.rows - 1, x) = cv::Vec3b::all(static_cast<std::uint8_t>(x * 255 / 95));
    return bgr;
}

using qvtest::runQuietly;
using qvtest::quotedForShell;

// --- The two ways a photo is read ----------------------------------------------------------------

std::shared_ptr<pf::Image> imageOf(const std::shared_ptr<QVImageRequestOperation>& operation, std::string* failure) {
    struct Answer {
        std::shared_ptr<pf::Image> image;
        std::optional<pf::Error> error;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    operation->setCompletionBlockWithSuccess(
        [answer](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata>) {
            answer->image = std::move(image);
            answer->done = true;
        },
        [answer](const pf::Error& error) {
            answer->error = error;
            answer->done = true;
        });
    operation->start();
    if (!pf::RunLoop::main()->runUntil([&] { return answer->done; }, 20)) *failure = "no answer";
    if (answer->error) *failure = answer->error->debugDescription();
    return answer->image;
}

// The pixels as shown, as OpenCV lays them out (BGR or grey), for comparing with the references.
cv::Mat opencvLayout(const std::shared_ptr<pf::Image>& image) {
    cv::Mat pixels = image->uprightMat(), out;
    if (pixels.channels() == 1) return pixels.clone();
    cv::cvtColor(pixels, out, cv::COLOR_RGBA2BGR);
    return out;
}

// The largest difference of any sample, grey compared with each colour channel.
double largestDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat x = a, y = b;
    if (x.channels() == 1 && y.channels() == 3) cv::cvtColor(x, x, cv::COLOR_GRAY2BGR);
    if (y.channels() == 1 && x.channels() == 3) cv::cvtColor(y, y, cv::COLOR_GRAY2BGR);
    if (x.size() != y.size() || x.type() != y.type()) return 1e9;
    return cv::norm(x, y, cv::NORM_INF);
}

// Where two images differ most, for the failure message.
std::string worstPixel(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat x = a, y = b;
    if (x.channels() == 1 && y.channels() == 3) cv::cvtColor(x, x, cv::COLOR_GRAY2BGR);
    if (y.channels() == 1 && x.channels() == 3) cv::cvtColor(y, y, cv::COLOR_GRAY2BGR);
    if (x.size() != y.size() || x.type() != y.type()) return "sizes or layouts differ";
    cv::Mat difference;
    cv::absdiff(x, y, difference);
    cv::Point at;
    cv::minMaxLoc(difference.reshape(1), nullptr, nullptr, nullptr, &at);
    const int px = at.x / x.channels(), py = at.y;
    std::ostringstream out;
    out << "at (" << px << ", " << py << "): " << cv::Mat(x, cv::Rect(px, py, 1, 1)) << " against "
        << cv::Mat(y, cv::Rect(px, py, 1, 1));
    return out.str();
}

struct LogCapture {
    LogCapture() {
        previous = pf::setLogSink([this](pf::LogLevel, std::string_view message) {
            std::lock_guard lock(mutex);
            messages.emplace_back(message);
        });
    }
    ~LogCapture() { pf::setLogSink(previous); }
    std::size_t linesNaming(const std::string& name) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& line) {
            return line.find(name) != std::string::npos && line.find("colour profile") != std::string::npos;
        }));
    }
    pf::LogSinkFunction previous;
    std::mutex mutex;
    std::vector<std::string> messages;
};

// Every kind of colour a photo may carry, read the way a file opened by name is read and the way
// the photo library (the strip, the drawer) reads it, full size and as a thumbnail: the two ways
// give the same pixels, and both are what lcms2's own converter (tificc) or ImageMagick make of the
// same file in sRGB. The library's thumbnail has the full photo's colours.
TEST(QVPhotoColour, EveryProfileIsReadTheSameWayOnEveryPathAndMatchesAnIndependentConversion) {
    if (!qvtest::haveColourReferenceTools())
        QV_SKIP_WITHOUT_REFERENCE_TOOL("lcms2's tificc (liblcms2-utils) or ImageMagick is not installed");
    qvtest::TemporaryDirectory work, libraryRoot;
    const fs::path source = work.path() / "pattern.png";
    ASSERT_TRUE(cv::imwrite(source.string(), testPattern()));
    const fs::path colour = qvtest::fixturePath("colour");
    const fs::path displayP3 = work.path() / "DisplayP3.icc", proPhoto = work.path() / "ProPhoto.icc",
                   adobe = colour / "compatibleWithAdobeRGB1998.icc", sRGB = colour / "sRGB.icc",
                   gray = colour / "Gray.icc";
    qvtest::writeBytes(displayP3, qvtest::displayP3Profile());
    qvtest::writeBytes(proPhoto, qvtest::proPhotoProfile());
    const fs::path album = libraryRoot.path() / "Camera Roll";
    fs::create_directories(album);
    const std::string jpeg = "-quality 100 -sampling-factor 1x1 ";

    struct Case {
        std::string name;       // the file's name
        std::string make;       // how it is made from the pattern (ImageMagick's arguments), or
        std::vector<std::uint8_t> rawProfile;  // a profile written into a JPEG as it is
        std::string reference;  // tificc's options on the file decoded without conversion, or
                                // "magick" for ImageMagick's own conversion
        bool converted;         // whether its pixels differ from the file's stored ones
    };
    std::vector<std::uint8_t> damaged(700, 0x17);
    std::memcpy(damaged.data() + 36, "acsp", 4);
    const std::vector<Case> cases = {
        {"display-p3.jpg", jpeg + "-profile " + quotedForShell(displayP3), {}, "", true},
        {"display-p3-split.jpg", "", qvtest::displayP3Profile(100000), "", true},
        {"adobe-rgb.jpg", jpeg + "-profile " + quotedForShell(adobe), {}, "", true},
        {"prophoto.jpg", jpeg + "-profile " + quotedForShell(proPhoto), {}, "", true},
        {"display-p3.png", "-profile " + quotedForShell(displayP3), {}, "", true},
        {"display-p3-16-bit.png", "-depth 16 -profile " + quotedForShell(displayP3), {}, "", true},
        {"adobe-rgb.tif", "-compress lzw -profile " + quotedForShell(adobe), {}, "", true},
        {"grey-profile.jpg", jpeg + "-colorspace Gray -profile " + quotedForShell(gray), {}, "", true},
        {"cmyk.jpg", jpeg + "-colorspace CMYK", {}, "magick", false},
        {"srgb.jpg", jpeg + "-profile " + quotedForShell(sRGB), {}, "", false},
        // Adobe RGB named by the EXIF's interoperability index, without a profile.
        {"adobe-rgb-by-exif.jpg", jpeg, {}, "-n -i" + quotedForShell(adobe), true},
        // A damaged profile: the photo is taken to be sRGB.
        {"damaged-profile.jpg", "", damaged, "-n", false},
    };
    for (const auto& c : cases) {
        const fs::path file = album / c.name;
        if (c.make.empty() || !c.rawProfile.empty())
            qvtest::writeJPEGWithProfile(file, testPattern(), c.rawProfile);
        else
            ASSERT_TRUE(runQuietly("convert " + quotedForShell(source) + " " + c.make + " " + quotedForShell(file))) << c.name;
        if (c.name == "adobe-rgb-by-exif.jpg") {
            if (!runQuietly("exiftool -ver")) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
            ASSERT_TRUE(runQuietly("exiftool -q -overwrite_original -n -ColorSpace=65535 -InteropIndex=R03 " +
                                   quotedForShell(file)));
        }
    }

    auto library = *pf::PhotoLibrary::libraryWithRootDirectory(libraryRoot.path());
    auto cache = QVPhotosAssetCache::make(std::make_shared<QVPhotosFetchingAdapter>(library));
    QVPhotosAssetCache::setSharedCache(cache);
    struct RestoreCache {
        ~RestoreCache() { QVPhotosAssetCache::setSharedCache(nullptr); }
    } restoreCache;
    LogCapture log;

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = album / c.name;
        // The reference: the file decoded by ImageMagick without any conversion, then converted
        // to sRGB by lcms2's tificc from its embedded profile (or the one given); ImageMagick's
        // own conversion of CMYK by its inks.
        cv::Mat expected;
        if (c.reference == "magick") {
            const fs::path reference = work.path() / (c.name + ".srgb.tif");
            ASSERT_TRUE(runQuietly("convert -define jpeg:dct-method=islow " + quotedForShell(file) + " -colorspace sRGB " +
                                   quotedForShell(reference)));
            expected = cv::imread(reference.string(), cv::IMREAD_UNCHANGED);
        } else {
            expected = qvtest::referenceInSRGB(file, work.path(), c.reference);
        }
        ASSERT_FALSE(expected.empty());
        // A 16-bit file is read at 8 bits a sample.
        if (expected.depth() == CV_16U) expected.convertTo(expected, CV_8U, 1.0 / 257);

        std::string failure;
        auto opened = imageOf(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(file.string()))
                                  ->imageWithMaximalDimension(0, 0, nullptr, nullptr),
                              &failure);
        ASSERT_TRUE(opened) << failure;
        std::string identifier;
        for (const auto& asset : library->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>())
            if (asset->record().relativePath.filename() == c.name) identifier = asset->localIdentifier();
        ASSERT_FALSE(identifier.empty()) << "the library holds the photo";
        auto photo = QVPhotosAsset::assetWithLocalIdentifier(identifier);
        auto picked = imageOf(photo->imageWithMaximalDimension(0, 0, nullptr, nullptr), &failure);
        ASSERT_TRUE(picked) << failure;
        auto thumbnail = imageOf(photo->thumbnailImageWithSize(pf::Size{24, 24}, nullptr, nullptr), &failure);
        ASSERT_TRUE(thumbnail) << failure;

        const cv::Mat open = opencvLayout(opened), strip = opencvLayout(picked), small = opencvLayout(thumbnail);
        EXPECT_LE(largestDifference(open, strip), 1) << "the library path and the open path differ";
        EXPECT_LE(largestDifference(open, expected), 2)
            << "the open path and the reference differ " << worstPixel(open, expected);
        EXPECT_LE(largestDifference(strip, expected), 2)
            << "the library path and the reference differ " << worstPixel(strip, expected);
        // The thumbnail: the full photo's mean colour.
        const cv::Scalar full = cv::mean(strip), reduced = cv::mean(small);
        for (int channel = 0; channel < strip.channels(); ++channel)
            EXPECT_NEAR(reduced[channel], full[channel], 2) << "channel " << channel << " of the thumbnail";
        if (c.converted) {
            cv::Mat raw = qvtest::storedSamples(file, work.path());
            if (raw.depth() == CV_16U) raw.convertTo(raw, CV_8U, 1.0 / 257);
            EXPECT_GT(largestDifference(raw, expected), 8) << "the case shows no conversion";
        }
    }
    EXPECT_EQ(log.linesNaming("damaged-profile.jpg"), 1u) << "one line names the photo whose profile is unusable";
    EXPECT_EQ(log.linesNaming("display-p3.jpg"), 0u);
}

}  // namespace QVPhotoColourTests
}  // namespace
