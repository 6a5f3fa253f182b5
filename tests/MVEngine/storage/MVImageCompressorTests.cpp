/*
 * Encodes synthetic photos with the JPEG, PNG and TIFF compressors and checks the bytes from two
 * sides: with outside readers (exiftool, tiffinfo, OpenCV) and with the project's own
 * MVImageSource for pixels and MVImageProperties for metadata. The tests build images with imageOf
 * and metadata with dict, call compressImage and assert on the returned bytes; formats() runs one
 * test body over the three encoders and says which of them must be exact. The last two tests take
 * the option merge and the error contract by themselves: a failed encoding comes back in the
 * result, while misuse throws.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/storage/MVImageDestination.h"
#include "MVEngine/storage/MVImageIOCompressor.h"
#include "MVEngine/storage/MVImageJPEGCompressor.h"
#include "MVEngine/storage/MVImagePNGCompressor.h"
#include "MVEngine/storage/MVImageProperties.h"
#include "MVEngine/storage/MVImageSource.h"
#include "MVEngine/storage/MVImageTIFFCompressor.h"
#include "MVKit/MVError.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace storagetest;
using pf::Value;

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_image_compressor_tests {

// The orientation is recorded beside the pixels and turns nothing: a matrix of 30 columns given
// orientation Right still has 30 columns after a round trip below. Scale is fixed at 1, so points
// and pixels agree.
std::shared_ptr<pf::Image> imageOf(const cv::Mat& pixels, pf::ImageOrientation orientation = pf::ImageOrientation::Up) {
    return pf::Image::withMat(pixels, 1, orientation).value();
}

// Returns a Value and not a Dictionary, so that calls nest: an inner dict(...) can be the value of
// an entry in an outer one.
Value dict(std::initializer_list<pf::Dictionary::Entry> entries) {
    return Value(pf::Dictionary(entries));
}

// Uses EXPECT because gtest's ASSERT macros return void and cannot stand in a function with a
// result. A failed decode is therefore reported here and comes back as null, which callers check
// before they use the pixels.
std::shared_ptr<pf::Image> decoded(const pf::Data& bytes) {
    auto image = MVImageSource::imageWithData(bytes.data(), bytes.size());
    EXPECT_TRUE(image) << image.error().debugDescription();
    return image ? image.value() : nullptr;
}

// The metadata a camera photo brings along, in the platform's dictionary form.
Value cameraMetadata() {
    // Orientation 6 appears at the top and inside {TIFF}, and Compression 1 asks for no
    // compression: the encoder has to override these. NotATag is a key no format knows and must
    // not make the encoding fail. ISOSpeedRatings and ExifVersion are arrays, the form in which
    // they must also read back.
    return dict({
        {"Orientation", 6},
        {"{TIFF}", dict({{"Make", "Quarvel Camera"},
                         {"Model", "QC-1"},
                         {"Software", "Quarvel 1.0"},
                         {"Orientation", 6},
                         {"Compression", 1},
                         {"NotATag", 5}})},
        {"{Exif}", dict({{"ExposureTime", 0.008},
                         {"FNumber", 2.8},
                         {"ISOSpeedRatings", Value(pf::Array{Value(200)})},
                         {"DateTimeOriginal", "2024:05:01 12:34:56"},
                         {"LensModel", "Quarvel 26mm"},
                         {"ExifVersion", Value(pf::Array{Value(2), Value(3), Value(2)})}})},
        {"{GPS}", dict({{"Latitude", 48.8584},
                        {"LatitudeRef", "N"},
                        {"Longitude", 2.2945},
                        {"LongitudeRef", "E"},
                        {"Altitude", 35.5},
                        {"TimeStamp", "12:34:56.00"},
                        {"DateStamp", "2024:05:01"}})},
    });
}

// The name serves both as file extension and as label in failure messages. The lossless flag
// decides between an exact pixel comparison and a tolerance, and whether a format takes part in
// the alpha check.
struct Format {
    const char* name;
    std::shared_ptr<MVImageCompression> compressor;
    bool lossless;
};

// Builds new compressors on every call, so a setting changed in one test cannot reach another. The
// JPEG one has its default quality of 1.0, on which the small tolerance for its pixels depends.
std::vector<Format> formats() {
    return {{"jpg", std::make_shared<MVImageJPEGCompressor>(), false},
            {"png", std::make_shared<MVImagePNGCompressor>(), true},
            {"tif", std::make_shared<MVImageTIFFCompressor>(), true}};
}

TEST(MVImageCompressors, MetadataIsWrittenAsToolsReadItAndReadsBackTheSame) {
    qvtest::TemporaryDirectory dir;
    const auto image = imageOf(photo(48, 64));
    for (const auto& format : formats()) {
        auto bytes = format.compressor->compressImage(image, cameraMetadata());
        // An assertion and not an expectation, because the bytes are dereferenced right after; the
        // message calls error() only when the check has failed.
        ASSERT_TRUE(bytes) << format.name << ": " << bytes.error().debugDescription();
        const auto path = dir.path() / (std::string("meta.") + format.name);
        writeFile(path, *bytes);
        // Tags are looked up as group and name. The second argument of value() is returned for an
        // absent tag and always differs from the expected value, so a tag that was not written
        // fails its comparison.
        const auto tags = exiftool(path);
        EXPECT_EQ(tags.value("IFD0:Make", ""), "Quarvel Camera") << format.name;
        EXPECT_EQ(tags.value("IFD0:Model", ""), "QC-1") << format.name;
        // The pixels are upright: the photo's Orientation 6 must not turn them again.
        EXPECT_EQ(tags.value("IFD0:Orientation", 0), 1) << format.name;
        // EXIF stores these numbers as fractions of two integers. The encoder must find a fraction
        // that divides back to the same double, such as 1/125 for 0.008, because EXPECT_DOUBLE_EQ
        // allows only a few units in the last place.
        EXPECT_DOUBLE_EQ(tags.value("ExifIFD:ExposureTime", 0.0), 0.008) << format.name;
        EXPECT_DOUBLE_EQ(tags.value("ExifIFD:FNumber", 0.0), 2.8) << format.name;
        EXPECT_EQ(tags.value("ExifIFD:ISO", 0), 200) << format.name;
        EXPECT_EQ(tags.value("ExifIFD:DateTimeOriginal", ""), "2024:05:01 12:34:56") << format.name;
        EXPECT_EQ(tags.value("ExifIFD:LensModel", ""), "Quarvel 26mm") << format.name;
        // The three numbers 2, 3, 2 are stored as the four characters "0232", and the comparison
        // further down expects them back as an array of three.
        EXPECT_EQ(tags.value("ExifIFD:ExifVersion", ""), "0232") << format.name;
        // EXIF splits an angle into degrees, minutes and seconds: 48.8584 becomes 48, 51 and
        // 30.24. Hence a tolerance here instead of equality.
        EXPECT_NEAR(tags.value("GPS:GPSLatitude", 0.0), 48.8584, 1e-6) << format.name;
        EXPECT_EQ(tags.value("GPS:GPSLatitudeRef", ""), "N") << format.name;
        EXPECT_NEAR(tags.value("GPS:GPSLongitude", 0.0), 2.2945, 1e-6) << format.name;
        EXPECT_DOUBLE_EQ(tags.value("GPS:GPSAltitude", 0.0), 35.5) << format.name;
        // The value given was "12:34:56.00"; exiftool prints whole seconds without the fraction,
        // whereas the project's reader must return the text with its ".00".
        EXPECT_EQ(tags.value("GPS:GPSTimeStamp", ""), "12:34:56") << format.name;
        EXPECT_EQ(tags.value("GPS:GPSDateStamp", ""), "2024:05:01") << format.name;

        // What the loader side reads is what was given, in the same form.
        const Value read = MVImageProperties::propertiesFromImageData(*bytes);
        const Value given = cameraMetadata();
        // Orientation is checked against 1 and not against the metadata given, since the encoder
        // replaces the photo's 6. The loops below leave it out for the same reason, as they do
        // Compression and NotATag.
        EXPECT_EQ(read["Orientation"].intValue(), 1) << format.name;
        for (const char* key : {"Make", "Model", "Software"})
            EXPECT_EQ(read["{TIFF}"][key], given["{TIFF}"][key]) << format.name << " " << key;
        for (const char* key :
             {"ExposureTime", "FNumber", "ISOSpeedRatings", "DateTimeOriginal", "LensModel", "ExifVersion"})
            EXPECT_EQ(read["{Exif}"][key], given["{Exif}"][key]) << format.name << " " << key;
        for (const char* key : {"LatitudeRef", "LongitudeRef", "Altitude", "TimeStamp", "DateStamp"})
            EXPECT_EQ(read["{GPS}"][key], given["{GPS}"][key]) << format.name << " " << key;
        EXPECT_NEAR(read["{GPS}"]["Latitude"].doubleValue(), 48.8584, 1e-9) << format.name;

        // And the pixels survive: exactly in the lossless formats.
        auto back = decoded(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->orientation(), pf::ImageOrientation::Up);
        // JPEG may move a channel by up to 8 of 255 levels even at quality 1.0; PNG and TIFF may
        // not move it at all.
        EXPECT_LE(maxDifference(back->mat(), image->mat()), format.lossless ? 0 : 8) << format.name;
    }
}

TEST(MVImageCompressors, StoredPixelsCarryTheImagesOwnOrientation) {
    // A portrait photo kept sideways with orientation Right: written as stored, turned by viewers.
    cv::Mat stored = photo(20, 30);
    for (const auto& format : formats()) {
        // The image says Right, which is EXIF value 6, and the metadata says 3. The image has to
        // win, so 6 is expected in the file, and the 30 stored columns stay as they are.
        auto bytes =
            format.compressor->compressImage(imageOf(stored, pf::ImageOrientation::Right), dict({{"Orientation", 3}}));
        ASSERT_TRUE(bytes) << format.name;
        auto back = decoded(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->orientation(), pf::ImageOrientation::Right) << format.name;
        EXPECT_EQ(back->mat().cols, 30) << format.name;
        EXPECT_EQ(MVImageProperties::propertiesFromImageData(*bytes)["Orientation"].intValue(), 6) << format.name;
    }
}

TEST(MVImageCompressors, TIFFIsLZWWhateverTheMetadataSaysAndKeepsTheRestOfIt) {
    qvtest::TemporaryDirectory dir;
    MVImageTIFFCompressor compressor;
    const auto path = dir.path() / "lzw.tif";
    auto bytes = compressor.compressImage(imageOf(photo(16, 16)),
                                          dict({{"{TIFF}", dict({{"Make", "Quarvel Camera"}, {"Compression", 1}})}}));
    ASSERT_TRUE(bytes);
    writeFile(path, *bytes);
    // Standard error is joined to the output because libtiff's warnings go there; without it the
    // check for "Warning" would find nothing to look at.
    const std::string info = run("tiffinfo '" + path.string() + "' 2>&1");
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
    EXPECT_NE(info.find("Make: Quarvel Camera"), std::string::npos) << info;
    EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
    const Value read = MVImageProperties::propertiesFromImageData(*bytes);
    // In TIFF the value 5 means LZW and 1 means uncompressed. Make sits in the same nested
    // dictionary and must survive, so the two dictionaries are merged and not swapped.
    EXPECT_EQ(read["{TIFF}"]["Compression"].intValue(), 5);
    EXPECT_EQ(read["{TIFF}"]["Make"], Value("Quarvel Camera"));

    // A plain value where the option holds a dictionary: the option wins instead of failing.
    auto conflicting = compressor.compressImage(imageOf(photo(8, 8)), dict({{"{TIFF}", 7}}));
    ASSERT_TRUE(conflicting) << conflicting.error().debugDescription();
    EXPECT_EQ(MVImageProperties::propertiesFromImageData(*conflicting)["{TIFF}"]["Compression"].intValue(), 5);

    // Straight alpha survives in TIFF and PNG, bit for bit.
    cv::Mat translucent = photo(8, 8);
    // Alpha 3 under a bright colour shows up any premultiplying on the way: 250 × 3 / 255 rounds
    // to 3, and dividing back gives 255 instead of 250.
    translucent.col(3).setTo(cv::Scalar(250, 10, 20, 3));
    for (const auto& format : formats()) {
        if (!format.lossless) continue;
        auto data = format.compressor->compressImage(imageOf(translucent), Value());
        ASSERT_TRUE(data);
        EXPECT_EQ(maxDifference(decoded(*data)->mat(), translucent), 0) << format.name;
    }
}

TEST(MVImageCompressors, PNGWithoutMetadataHasNoProperties) {
    qvtest::TemporaryDirectory dir;
    auto bytes = MVImagePNGCompressor().compressImage(imageOf(photo(10, 10)), Value());
    ASSERT_TRUE(bytes);
    writeFile(dir.path() / "plain.png", *bytes);
    // Built from iterators, so zero bytes inside the PNG do not end the string and the search
    // covers the whole file.
    const std::string chunks(bytes->begin(), bytes->end());
    EXPECT_EQ(chunks.find("eXIf"), std::string::npos);
    const auto tags = exiftool(dir.path() / "plain.png");
    // Calling rfind with position 0 tests for a prefix. The groups let through describe the file
    // itself or are worked out by exiftool; a key from IFD0, ExifIFD or GPS would mean that
    // metadata was written.
    for (const auto& [key, value] : tags.items())
        EXPECT_TRUE(key.rfind("PNG:", 0) == 0 || key.rfind("System:", 0) == 0 || key.rfind("ExifTool:", 0) == 0 ||
                    key.rfind("File:", 0) == 0 || key.rfind("Composite:", 0) == 0 || key == "SourceFile")
            << key;
    // Gray stays gray, opaque colour is written without alpha.
    auto gray = MVImagePNGCompressor().compressImage(imageOf(photo(10, 10, CV_8UC1)), Value());
    ASSERT_TRUE(gray);
    writeFile(dir.path() / "gray.png", *gray);
    // PNG colour type 0 is gray and 2 is RGB without alpha. The colour photo went in with four
    // channels, so 2 shows that its opaque alpha was dropped.
    EXPECT_EQ(exiftool(dir.path() / "gray.png").value("PNG:ColorType", -1), 0);
    EXPECT_EQ(exiftool(dir.path() / "plain.png").value("PNG:ColorType", -1), 2);
}

TEST(MVImageJPEGCompressor, QualityIsBoundedAndTheCompressorsOptionWins) {
    MVImageJPEGCompressor defaults;
    EXPECT_EQ(defaults.quality(), 1.0);
    EXPECT_EQ(defaults.minQuality(), 0.0);
    EXPECT_EQ(defaults.maxQuality(), 1.0);
    // Returns the reason of the exception, or an empty string when nothing was thrown. The
    // searches below then fail too, so an accepted bad quality cannot pass unnoticed.
    auto conditionOf = [](double quality) -> std::string {
        try {
            MVImageJPEGCompressor compressor(quality);
        } catch (const MVInvalidArgumentException& e) {
            return e.reason();
        }
        return "";
    };
    EXPECT_NE(conditionOf(1.5).find("quality <= self.maxQuality"), std::string::npos);
    EXPECT_NE(conditionOf(-0.1).find("quality >= self.minQuality"), std::string::npos);
    MVImageJPEGCompressor half(0.5);
    // The setter must check before it stores: after the refused 2 the quality is still 0.5.
    EXPECT_THROW(half.setQuality(2), MVInvalidArgumentException);
    EXPECT_EQ(half.quality(), 0.5);

    // Quality 0.5 with metadata asking 0.9 encodes as libjpeg's quality 50 does.
    const cv::Mat rgba = photo(64, 64);
    auto bytes = half.compressImage(imageOf(rgba), dict({{"kCGImageDestinationLossyCompressionQuality", 0.9}}));
    ASSERT_TRUE(bytes);
    cv::Mat bgr;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    // Encodes and decodes with OpenCV at an integer quality, giving the pixels that libjpeg's own
    // settings lead to. Comparing with 90 as well as 50 proves that the comparison can tell the
    // two qualities apart.
    auto reference = [&](int quality) {
        std::vector<std::uint8_t> encoded;
        cv::imencode(".jpg", bgr, encoded, {cv::IMWRITE_JPEG_QUALITY, quality});
        cv::Mat back = cv::imdecode(encoded, cv::IMREAD_COLOR), rgb;
        cv::cvtColor(back, rgb, cv::COLOR_BGR2RGB);
        return rgb;
    };
    cv::Mat ours;
    cv::cvtColor(decoded(*bytes)->mat(), ours, cv::COLOR_RGBA2RGB);
    EXPECT_EQ(maxDifference(ours, reference(50)), 0);
    EXPECT_GT(maxDifference(ours, reference(90)), 0);
}

// The compressed bytes are whole however many chunks they fill, also beyond the room reserved at
// the start (noise at the highest quality takes about three bytes a pixel): an independent
// reader decodes them to the pixels of libjpeg's own encoding, or close to the source.
TEST(MVImageJPEGCompressor, OutputOfEverySizeIsWholeAndDecodesAsLibjpegsOwn) {
    cv::Mat noise(900, 1000, CV_8UC4);
    cv::randu(noise, 0, 256);
    // JPEG has no alpha, so the random fourth channel is made opaque to leave only colour in the
    // comparison.
    noise.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
    const struct {
        const char* name;
        cv::Mat rgba;
        double quality;
        // A lower bound that proves the case is as large as intended. For the noise it is 900,000
        // pixels plus 1,048,576, or 1,948,576 bytes; 0 asks for nothing.
        std::size_t atLeast;
    } cases[] = {
        {"a photo at 0.95", photo(1200, 1600), 0.95, 0},
        {"noise at the highest quality", noise, 1.0, noise.total() + (std::size_t(1) << 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = MVImageJPEGCompressor(c.quality).compressImage(imageOf(c.rgba), Value());
        ASSERT_TRUE(bytes) << bytes.error().debugDescription();
        EXPECT_GE(bytes->size(), c.atLeast);
        // Guards the indexing below, where size() - 2 would wrap around on empty data.
        ASSERT_GE(bytes->size(), 4u);
        EXPECT_EQ((*bytes)[bytes->size() - 2], 0xFF);
        EXPECT_EQ((*bytes)[bytes->size() - 1], 0xD9);  // the end-of-image marker closes the data
        const cv::Mat back = cv::imdecode(*bytes, cv::IMREAD_COLOR);
        // OpenCV returns an empty matrix when it cannot decode, so this stops the case before the
        // pixels are compared.
        ASSERT_EQ(back.size(), c.rgba.size());
        cv::Mat bgr;
        cv::cvtColor(c.rgba, bgr, cv::COLOR_RGBA2BGR);
        if (c.quality < 1) {
            std::vector<std::uint8_t> reference;
            cv::imencode(".jpg", bgr, reference, {cv::IMWRITE_JPEG_QUALITY, 95});
            EXPECT_EQ(maxDifference(back, cv::imdecode(reference, cv::IMREAD_COLOR)), 0);
        } else {
            // Full-resolution colour at quality 100: within rounding of the source.
            EXPECT_LE(maxDifference(back, bgr), 8);
        }
    }
}

TEST(MVImageIOCompressor, MergesRecursivelyWithTheTargetWinning) {
    const Value source = dict({{"a", 1}, {"d", dict({{"x", 1}, {"y", 2}})}, {"p", 3}});
    const Value target = dict({{"a", 2}, {"d", dict({{"y", 5}, {"z", 6}})}, {"p", dict({{"q", 1}})}, {"n", 7}});
    // Key by key: "a" takes the target's 2; "d" is a dictionary on both sides and is merged,
    // keeping x from the source and y = 5 from the target; "p" is a number against a dictionary,
    // so the target's value replaces it whole; "n" exists only in the target.
    const Value merged = MVImageIOCompressor::optionsByMerging(source, target);
    EXPECT_EQ(merged, dict({{"a", 2}, {"d", dict({{"x", 1}, {"y", 5}, {"z", 6}})}, {"p", dict({{"q", 1}})}, {"n", 7}}));
    EXPECT_EQ(MVImageIOCompressor::optionsByMerging(Value(), target), target);
    EXPECT_EQ(MVImageIOCompressor::optionsByMerging(source, Value()), source);
}

TEST(MVImageIOCompressor, FailuresAreWriteErrorsAndMisuseIsAnAssertion) {
    // An unsupported type is accepted by the constructor and is reported only when an image is
    // compressed.
    MVImageIOCompressor unknown(Value(), "public.heic");
    auto result = unknown.compressImage(imageOf(photo(4, 4)), Value());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), MVErrorCodeFileWriteFailed);
    auto twoChannels =
        MVImageDestination::encode(cv::Mat(4, 4, CV_8UC2), pf::ImageOrientation::Up, MVUTTypePNG, Value());
    EXPECT_EQ(twoChannels.error().code(), MVErrorCodeFileWriteFailed);
    // JPEG keeps each dimension in 16 bits, so 70,000 columns cannot be expressed. The description
    // has to name the format, not just carry the general write error.
    auto tooWide = MVImageJPEGCompressor().compressImage(imageOf(cv::Mat(1, 70000, CV_8UC1, cv::Scalar(0))), Value());
    ASSERT_FALSE(tooWide);
    EXPECT_EQ(tooWide.error().code(), MVErrorCodeFileWriteFailed);
    EXPECT_NE(mv_description(tooWide.error()).value_or("").find("JPEG"), std::string::npos);

    EXPECT_THROW(MVImageIOCompressor(Value(), ""), MVInvalidArgumentException);
    EXPECT_THROW((void)MVImagePNGCompressor().compressImage(nullptr, Value()), MVInvalidArgumentException);
}

}  // namespace mv_image_compressor_tests
}  // namespace
