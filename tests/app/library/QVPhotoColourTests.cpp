#include <gtest/gtest.h>
#include <jpeglib.h>
#include <lcms2.h>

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
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVPhotoColourTests {

// --- Profiles and files made here -----------------------------------------------------------------

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Saves and closes a profile made with lcms2.
void saveProfile(cmsHPROFILE profile, const fs::path& path) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    writeBytes(path, bytes);
}

// An RGB profile from its primaries, white and tone curve (a gamma, or the sRGB curve for 0), with
// `padding` bytes of a private tag that make it as large as profiles with big tables are.
void writeRGBProfile(const fs::path& path, cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma,
                     std::size_t padding = 0) {
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = gamma > 0 ? cmsBuildGamma(nullptr, gamma) : cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (padding > 0) {
        std::vector<std::uint8_t> filler(padding, 0x5A);
        cmsWriteRawTag(profile, static_cast<cmsTagSignature>(0x71767061), filler.data(),
                       static_cast<cmsUInt32Number>(filler.size()));
    }
    saveProfile(profile, path);
}

void writeDisplayP3(const fs::path& path, std::size_t padding = 0) {
    writeRGBProfile(path, {0.3127, 0.3290, 1}, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, 0, padding);
}

void writeProPhoto(const fs::path& path) {
    writeRGBProfile(path, {0.3457, 0.3585, 1}, {{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, 1.8);
}

// A JPEG of straight RGB samples at full quality without chroma subsampling, with `profile` in
// its APP2 markers (libjpeg splits a large one over several).
void writeJPEGWithProfile(const fs::path& path, const cv::Mat& rgb, const std::vector<std::uint8_t>& profile) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.cols);
    info.image_height = static_cast<JDIMENSION>(rgb.rows);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned>(profile.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.ptr<std::uint8_t>(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    writeBytes(path, std::vector<std::uint8_t>(buffer, buffer + size));
    std::free(buffer);
}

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

bool run(const std::string& command) {
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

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
    if (!run("command -v tificc") || !run("convert -version"))
        QV_SKIP_WITHOUT_REFERENCE_TOOL("lcms2's tificc (liblcms2-utils) or ImageMagick is not installed");
    qvtest::TemporaryDirectory work, libraryRoot;
    const fs::path source = work.path() / "pattern.png";
    ASSERT_TRUE(cv::imwrite(source.string(), testPattern()));
    const fs::path colour = qvtest::fixturePath("colour");
    const fs::path displayP3 = work.path() / "DisplayP3.icc", largeP3 = work.path() / "DisplayP3-large.icc",
                   proPhoto = work.path() / "ProPhoto.icc", adobe = colour / "compatibleWithAdobeRGB1998.icc",
                   sRGB = colour / "sRGB.icc", gray = colour / "Gray.icc";
    writeDisplayP3(displayP3);
    writeDisplayP3(largeP3, 100000);
    writeProPhoto(proPhoto);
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
    auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<std::uint8_t> damaged(700, 0x17);
    std::memcpy(damaged.data() + 36, "acsp", 4);
    const std::vector<Case> cases = {
        {"display-p3.jpg", jpeg + "-profile " + quoted(displayP3), {}, "", true},
        {"display-p3-split.jpg", "", bytesOf(largeP3), "", true},
        {"adobe-rgb.jpg", jpeg + "-profile " + quoted(adobe), {}, "", true},
        {"prophoto.jpg", jpeg + "-profile " + quoted(proPhoto), {}, "", true},
        {"display-p3.png", "-profile " + quoted(displayP3), {}, "", true},
        {"grey-profile.jpg", jpeg + "-colorspace Gray -profile " + quoted(gray), {}, "", true},
        {"cmyk.jpg", jpeg + "-colorspace CMYK", {}, "magick", false},
        {"srgb.jpg", jpeg + "-profile " + quoted(sRGB), {}, "", false},
        // Adobe RGB named by the EXIF's interoperability index, without a profile.
        {"adobe-rgb-by-exif.jpg", jpeg, {}, "-n -i" + quoted(adobe), true},
        // A damaged profile: the photo is taken to be sRGB.
        {"damaged-profile.jpg", "", damaged, "-n", false},
    };
    for (const auto& c : cases) {
        const fs::path file = album / c.name;
        if (c.make.empty() || !c.rawProfile.empty()) {
            cv::Mat rgb;
            cv::cvtColor(testPattern(), rgb, cv::COLOR_BGR2RGB);
            writeJPEGWithProfile(file, rgb, c.rawProfile);
        } else {
            ASSERT_TRUE(run("convert " + quoted(source) + " " + c.make + " " + quoted(file))) << c.name;
        }
        if (c.name == "adobe-rgb-by-exif.jpg") {
            if (!run("exiftool -ver")) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
            ASSERT_TRUE(run("exiftool -q -overwrite_original -n -ColorSpace=65535 -InteropIndex=R03 " + quoted(file)));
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
        // to sRGB by lcms2's tificc from its embedded profile (or the one given).
        const fs::path stored = work.path() / (c.name + ".stored.tif"), reference = work.path() / (c.name + ".ref.tif");
        if (c.reference == "magick") {
            ASSERT_TRUE(run("convert -define jpeg:dct-method=islow " + quoted(file) + " -colorspace sRGB " + quoted(reference)));
        } else {
            ASSERT_TRUE(run("convert -define jpeg:dct-method=islow " + quoted(file) + " -compress none " + quoted(stored)));
            // Without precalculated tables: lcms2's 8-bit tables are a dozen levels off in the
            // dark of a linear grey.
            ASSERT_TRUE(run("tificc -c0 " + c.reference + " " + quoted(stored) + " " + quoted(reference)));
        }
        const cv::Mat expected = cv::imread(reference.string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(expected.empty());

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
            const cv::Mat raw = cv::imread(stored.string(), cv::IMREAD_UNCHANGED);
            EXPECT_GT(largestDifference(raw, expected), 8) << "the case shows no conversion";
        }
    }
    EXPECT_EQ(log.linesNaming("damaged-profile.jpg"), 1u) << "one line names the photo whose profile is unusable";
    EXPECT_EQ(log.linesNaming("display-p3.jpg"), 0u);
}

}  // namespace QVPhotoColourTests
}  // namespace
