/*
 * Runs sharers from start to outcome with photo files, a photo library and project stores. A share
 * hands its images to handleLoadedImage one at a time, goes on when that method's completion runs,
 * and after the last image calls share(), which ends it through callCompletion. Small test sharers
 * and the Capturing wrapper record what passes through, while the delegate and Outcomes record
 * what the caller is told. Images arrive through the main run loop, so the tests wait on it before
 * checking; refusals and project moves are complete when shareWithCompletion returns. Separate
 * groups cover the sharer list, saving to the library and saving projects.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <regex>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVKit/MVException.h"
#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "app/export/sharers/QVProjectSharer.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/export/SharerTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace fs = std::filesystem;

namespace {
namespace QVSharerTests {

using sharertest::Capturing;
using sharertest::Outcomes;
using sharertest::RecordingSharerDelegate;

// A sharer that keeps each image and finishes at once; share() ends the share with success.
class KeepingSharer : public QVSharer {
    PF_CLASS(KeepingSharer, QVSharer)
public:
    using QVSharer::QVSharer;
    static std::string name() { return "Keeping"; }
    static bool isAvailable() { return true; }
    std::vector<std::string> fileNames;

protected:
    void handleLoadedImage(std::shared_ptr<pf::Image>, const pf::Value&, std::size_t,
                           std::function<void()> completion) override {
        // The name is taken before completion() runs, because completion may bring on the next
        // image, whose name must come later in the count.
        fileNames.push_back(uniqueFileNameForSharedImage());
        completion();
    }
    // Ends the share at once. An override that did not reach callCompletion would leave the caller
    // waiting for an outcome.
    void share() override { callCompletion(true, std::nullopt); }
};

// A sharer that loads the next image ahead and finishes each one later on the main queue, as the
// camera roll's encoder does.
class LookingAheadSharer : public KeepingSharer {
    PF_CLASS(LookingAheadSharer, KeepingSharer)
public:
    using KeepingSharer::KeepingSharer;

protected:
    bool loadsNextImageAhead() const override { return true; }
    // Queues completion instead of calling it, so it runs after this method has returned and the
    // next image has had a chance to load in the meantime. No file name is taken here, so
    // fileNames stays empty.
    void handleLoadedImage(std::shared_ptr<pf::Image>, const pf::Value&, std::size_t,
                           std::function<void()> completion) override {
        pf::DispatchQueue::main()->async(std::move(completion));
    }
};

// Gives the upright pixels in the channel order of cv::imread and without alpha, so delivered
// images and decoded files can be compared directly.
cv::Mat bgrOf(const pf::Image& image) {
    cv::Mat bgr;
    cv::cvtColor(image.uprightMat(), bgr, cv::COLOR_RGBA2BGR);
    return bgr;
}

class QVSharerTest : public sharertest::SharerTest {};

TEST_F(QVSharerTest, ImagesArriveInOrderAndProgressFollowsTheNextRequest) {
    // The quality level decides the extension of the names checked below, so it is set before the
    // share starts.
    settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelPNG));
    auto sharer = QVSharer::initWithAssets<Capturing<KeepingSharer>>(
        {photo("fruits.jpg"), photo("building.jpg"), photo("leuvenA.jpg")});
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    ASSERT_TRUE(outcomes.waitForCalls(1));
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_TRUE(outcomes.calls[0].first);
    EXPECT_EQ(sharer->indexes, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(delegate->processed, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(sharer->shareCalls, 1u);
    // Names count from 1 although the image indexes count from 0.
    EXPECT_EQ(sharer->fileNames, (std::vector<std::string>{"Quarvel1.png", "Quarvel2.png", "Quarvel3.png"}));
    // 868 is the width of building.jpg, which shows that the second image handed over is the
    // second asset.
    EXPECT_EQ(sharer->images[1]->pixelWidth(), 868);
    // Once the share has ended the sharer no longer holds a request.
    EXPECT_FALSE(sharer->imageRequestOperation());

    // Each sharer counts its own names.
    auto next = QVSharer::initWithAssets<KeepingSharer>({photo("fruits.jpg")});
    EXPECT_EQ(next->uniqueFileNameForSharedImage(), "Quarvel1.png");
    // Changing the level between two names does not restart the count: Quarvel1.png is followed by
    // Quarvel2.tiff. The extension and the MIME type follow the level in force at the moment of
    // the call.
    settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelTIFF));
    EXPECT_EQ(next->uniqueFileNameForSharedImage(), "Quarvel2.tiff");
    EXPECT_EQ(next->mimeType(), "image/tiff");
    EXPECT_EQ(next->titleText(), "#Quarvel ");
    EXPECT_EQ(next->messageBodyText(), "#Quarvel ");
}

TEST_F(QVSharerTest, MetadataTravelsOnlyWhereTheLevelKeepsIt) {
    struct Case {
        std::uint64_t level;
        bool keepsGPS;
    };
    for (const Case& c : {Case{QVExportQualityLevelJPEGHigh, true}, Case{QVExportQualityLevelTIFF, true},
                          Case{QVExportQualityLevelPNG, false}}) {
        SCOPED_TRACE(QVExportQualityLevel(c.level).singleWordDescription());
        settings->setQualityLevel(QVExportQualityLevel(c.level));
        auto sharer = QVSharer::initWithAssets<Capturing<KeepingSharer>>({photo("leuvenA.jpg")});
        Outcomes outcomes;
        sharer->shareWithCompletion(outcomes.handler(), std::make_shared<RecordingSharerDelegate>());
        ASSERT_TRUE(outcomes.waitForCalls(1));
        ASSERT_EQ(sharer->metadata.size(), 1u);
        const pf::Value& metadata = sharer->metadata[0];
        if (c.keepsGPS) {
            ASSERT_TRUE(metadata.isDictionary());
            const pf::Value gps = metadata["{GPS}"];
            ASSERT_TRUE(gps.isDictionary());
            EXPECT_FALSE(gps.asDictionary()->empty());
        } else {
            // At the PNG level the metadata is no dictionary at all, rather than a dictionary
            // without its GPS part.
            EXPECT_FALSE(metadata.isDictionary());
        }
    }
}

TEST_F(QVSharerTest, TheLoadedImageStaysWithinTheTextureSideAndTheSizeLimit) {
    // The limit is set on the fixture's context before the share starts, because it has to be in
    // force when the image is loaded.
    context->setMaxTextureSize(400);
    auto sharer = QVSharer::initWithAssets<Capturing<KeepingSharer>>({photo("building.jpg")});
    Outcomes outcomes;
    sharer->shareWithCompletion(outcomes.handler(), std::make_shared<RecordingSharerDelegate>());
    ASSERT_TRUE(outcomes.waitForCalls(1));
    ASSERT_EQ(sharer->images.size(), 1u);
    EXPECT_EQ(sharer->images[0]->pixelWidth(), 400);  // 868 x 600 within a side of 400
    // The height keeps the proportion: 600 * 400 / 868 is a little under 276.5, which gives 276.
    EXPECT_EQ(sharer->images[0]->pixelHeight(), 276);
    context->setMaxTextureSize(0);
}

TEST_F(QVSharerTest, AFailedLoadEndsTheShareWithItsError) {
    auto sharer = QVSharer::initWithAssets<Capturing<KeepingSharer>>({photo("fruits.jpg"), missingPhoto(),
                                                                      photo("building.jpg")});
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    ASSERT_TRUE(outcomes.waitForCalls(1));
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_FALSE(outcomes.calls[0].first);
    ASSERT_TRUE(outcomes.calls[0].second);
    EXPECT_NE(outcomes.calls[0].second->code(), 0);
    // The missing photo is the second of three. The first has been handed over and counted, the
    // third is not handed over although its file exists, and share() is not called.
    EXPECT_EQ(sharer->indexes, (std::vector<std::size_t>{0}));
    EXPECT_EQ(sharer->shareCalls, 0u);
    EXPECT_EQ(delegate->processed, (std::vector<std::size_t>{0}));
}

// Loaded ahead, the images still come one at a time in their order, each the pixels of its own
// file; a failed load ends the share where it stands, whether its answer came early or late.
TEST_F(QVSharerTest, ImagesLoadedAheadComeInOrderAndAFailureStillEndsTheShare) {
    // handed lists the indexes expected to reach handleLoadedImage. With the second photo missing,
    // its failure may arrive while photo 0 is still being finished; photo 0 must nevertheless be
    // handed over and counted before the share ends.
    const struct {
        const char* name;
        std::vector<const char*> files;  // null: a missing file
        std::vector<std::size_t> handed;
        bool succeeds;
    } cases[] = {
        {"three photos", {"fruits.jpg", "building.jpg", "leuvenA.jpg"}, {0, 1, 2}, true},
        {"a missing second photo", {"fruits.jpg", nullptr, "building.jpg"}, {0}, false},
        {"a missing last photo", {"leuvenA.jpg", "fruits.jpg", nullptr}, {0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVSharerAssets assets;
        for (const char* file : c.files) assets.push_back(file ? photo(file) : missingPhoto());
        auto sharer = QVSharer::initWithAssets<Capturing<LookingAheadSharer>>(assets);
        auto delegate = std::make_shared<RecordingSharerDelegate>();
        Outcomes outcomes;
        sharer->shareWithCompletion(outcomes.handler(), delegate);
        ASSERT_TRUE(outcomes.waitForCalls(1));
        // One outcome exactly: a failure found ahead of time must not be reported a second time
        // when its turn comes.
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_EQ(outcomes.calls[0].first, c.succeeds);
        EXPECT_EQ(static_cast<bool>(outcomes.calls[0].second), !c.succeeds);
        EXPECT_EQ(sharer->indexes, c.handed);
        EXPECT_EQ(delegate->processed, c.handed);
        EXPECT_EQ(sharer->shareCalls, c.succeeds ? 1u : 0u);
        EXPECT_FALSE(sharer->imageRequestOperation());
        for (std::size_t i = 0; i < sharer->images.size(); ++i) {
            // Using i for both lists works because the images handed over are the leading files of
            // the case, so the null entry for a missing file is not reached.
            const cv::Mat expected = cv::imread(qvtest::fixturePath(std::string("photos/") + c.files[i]).string());
            const cv::Mat delivered = bgrOf(*sharer->images[i]);
            ASSERT_EQ(delivered.size(), expected.size()) << i;
            // NORM_INF is the largest difference in a single channel. One step of tolerance allows
            // for decoding, while the pixels of another photo would differ by far more.
            EXPECT_LE(cv::norm(delivered, expected, cv::NORM_INF), 1.0) << i;
        }
    }
}

TEST_F(QVSharerTest, ArgumentsAndASecondStartAreProgrammingErrors) {
    auto sharer = QVSharer::initWithAssets<Capturing<KeepingSharer>>({});
    EXPECT_FALSE(KeepingSharer::isEnabledForAssets({}));
    EXPECT_TRUE(KeepingSharer::isEnabledForAssets({photo("fruits.jpg")}));
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    // Braces make an empty handler. This call and the next, with a null delegate, must be refused
    // before the share counts as started, because the same sharer is started properly further
    // down.
    EXPECT_THROW(sharer->shareWithCompletion({}, delegate), MVInvalidArgumentException);
    EXPECT_THROW(sharer->shareWithCompletion([](bool, const std::optional<pf::Error>&) {}, nullptr),
                 MVInvalidArgumentException);
    Outcomes outcomes;
    // No assets: share() runs at once, without a request.
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    EXPECT_EQ(sharer->shareCalls, 1u);
    EXPECT_EQ(outcomes.calls.size(), 1u);
    // A sharer serves one share. A second start is refused even though the first has already
    // ended.
    EXPECT_THROW(sharer->shareWithCompletion(outcomes.handler(), delegate), MVInternalInconsistencyException);
    // The base class has no answer of its own and throws, so a concrete sharer has to declare its
    // own isAvailable, as KeepingSharer does.
    EXPECT_THROW(QVSharer::isAvailable(), MVException);
}

TEST_F(QVSharerTest, ReleasingTheSharerCancelsItsRequest) {
    auto sharer = QVSharer::initWithAssets<KeepingSharer>({photo("leuvenA.jpg")});
    Outcomes outcomes;
    sharer->shareWithCompletion(outcomes.handler(), std::make_shared<RecordingSharerDelegate>());
    // The test keeps its own reference to the request, so that it can still be examined when the
    // sharer is gone.
    auto request = sharer->imageRequestOperation();
    ASSERT_TRUE(request);
    // Drops the test's reference to the sharer. If the running request or its callbacks kept the
    // sharer alive, its end would not come here and the request would not be cancelled.
    sharer.reset();
    EXPECT_TRUE(request->isCancelled());
    // The condition is false throughout, so the loop runs for the full 0.3 seconds and a late
    // answer has time to show itself.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
    EXPECT_TRUE(outcomes.calls.empty());
}

// ---- the sharer list ----

TEST_F(QVSharerTest, TheBundleListNamesRegisteredSharersInOrder) {
    auto models = QVSharerViewModels::bundleSharerViewModels();
    ASSERT_TRUE(models);
    ASSERT_FALSE(models->models().empty());
    const auto classes = models->sharerClasses();
    // An entry whose class is not registered would be left out, so the class list and the models
    // must match one to one.
    ASSERT_EQ(classes.size(), models->models().size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(classes[i], models->models()[i]->sharerClass());
        // Models start out disabled; enabling them is left to whoever knows the selected assets.
        EXPECT_FALSE(models->models()[i]->enabled());
    }
    EXPECT_EQ(classes.front()->name(), "Camera roll");
    // An independent reader agrees with the file.
    const std::string python = sharertest::commandOutput(
        "python3 -c 'import json,sys; print(\",\".join(m[\"sharerClass\"] for m in json.load(open(sys.argv[1]))[\"models\"]))' '" +
        (qvtest::sourceDir() / "resources" / "QVSharers.json").string() + "'");
    std::string ours;
    // objectClass->name() is the name of the class, such as QVCameraRollSharer, whereas name() on
    // the kind is the title shown to the user, such as Camera roll. The JSON field sharerClass
    // holds the former.
    for (const auto* c : classes) ours += (ours.empty() ? "" : ",") + c->objectClass->name();
    // Python's print ends its output with a line break, hence the one added here.
    EXPECT_EQ(python, ours + "\n");
}

// A list damaged by hand (not JSON, or an entry of the wrong form) gives no sharers and a logged
// error naming the file; it never stops the program.
TEST_F(QVSharerTest, ADamagedBundleListGivesNoSharers) {
    // The first text breaks off and is not JSON. The second is valid JSON, but its models entry is
    // a string where a list belongs, so it gets past the parser and has to be caught when the
    // model is built.
    for (const char* text : {"{\"models\": [", R"({"models": "every one"})"}) {
        SCOPED_TRACE(text);
        qvtest::TemporaryDirectory bundle{"quarvel-bundle"};
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the loader opens the file.
        std::ofstream(bundle.path() / "QVSharers.json") << text;
        auto& log = CapturingLogTarget::shared();
        std::shared_ptr<QVSharerViewModels> models;
        EXPECT_NO_THROW(models = QVSharerViewModels::bundleSharerViewModels(
                            std::make_shared<QVMTLLoader>(pf::Bundle::atPath(bundle.path()))));
        // The caller receives an empty list object, not a null pointer.
        ASSERT_TRUE(models);
        EXPECT_TRUE(models->models().empty());
        EXPECT_TRUE(models->sharerClasses().empty());
        // Said once, naming the file.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines().back().find("QVSharers.json cannot be read"), std::string::npos) << log.lines().back();
    }
}

TEST_F(QVSharerTest, AnUnknownSharerClassIsSkippedAndTheRestOpens) {
    // Four entries: one names no registered class and one names a registered class that is no
    // sharer. Both must drop out without failing the whole list, and the two that remain keep
    // their order.
    const pf::Value dictionary(pf::Dictionary{
        {"models", pf::Value(pf::Array{
                       pf::Value(pf::Dictionary{{"sharerClass", pf::Value("QVCameraRollSharer")},
                                                {"name", pf::Value("Camera roll")},
                                                {"iconName", pf::Value("ShareIconCameraRoll")},
                                                {"enabled", pf::Value(true)}}),
                       pf::Value(pf::Dictionary{{"sharerClass", pf::Value("QVNoSuchSharer")},
                                                {"name", pf::Value("Nothing")},
                                                {"iconName", pf::Value("ShareIconNothing")}}),
                       // A registered class that is no sharer.
                       pf::Value(pf::Dictionary{{"sharerClass", pf::Value("QVExportSettings")},
                                                {"name", pf::Value("Settings")},
                                                {"iconName", pf::Value("ShareIconNothing")}}),
                       pf::Value(pf::Dictionary{{"sharerClass", pf::Value("QVProjectSharer")},
                                                {"name", pf::Value("Save project")},
                                                {"iconName", pf::Value("ShareIconProject")}})})}});
    // The loader returns a general model pointer. The static cast relies on the class passed as
    // the second argument being the type that is built.
    auto models = std::static_pointer_cast<QVSharerViewModels>(
        QVMTLLoader().modelFromDictionary(dictionary, QVSharerViewModels::staticClass()));
    ASSERT_TRUE(models);
    ASSERT_EQ(models->models().size(), 2u);
    const auto classes = models->sharerClasses();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0]->name(), "Camera roll");
    EXPECT_EQ(classes[1]->name(), "Save project");
    EXPECT_TRUE(models->models()[0]->enabled());
    // Index 1 is the fourth entry of the dictionary: skipped entries leave no gap among the
    // models.
    EXPECT_EQ(models->models()[1]->iconName(), "ShareIconProject");
}

// ---- saving to the photo library ----

class QVCameraRollSharerTest : public sharertest::SharerTest {
protected:
    // Shares the photos to the library and returns the images the requests delivered.
    std::shared_ptr<Capturing<QVCameraRollSharer>> shareToLibrary(const QVSharerAssets& assets, Outcomes& outcomes,
                                                                  std::shared_ptr<RecordingSharerDelegate> delegate) {
        auto sharer = QVSharer::initWithAssets<Capturing<QVCameraRollSharer>>(assets);
        sharer->shareWithCompletion(outcomes.handler(), delegate);
        // EXPECT is used here because ASSERT returns without a value and does not compile in a
        // function that returns one. The local variable keeps the sharer alive during the wait;
        // letting it go would cancel the share.
        EXPECT_TRUE(outcomes.waitForCalls(1));
        return sharer;
    }
};

// An unedited photo is handed to the encoder as its upright pixels at scale 1: an image that is so
// already goes as it is, with no copy of its pixels; any other is turned as OpenCV turns it.
TEST(QVSharerUprightPixels, AnImageUprightAtScaleOneGoesAsItIsAndOthersAreTurned) {
    // Three rows by five columns: with unequal sides a quarter turn shows in the size as well as
    // in the pixels.
    cv::Mat pixels(3, 5, CV_8UC4);
    cv::randu(pixels, 0, 255);
    auto upright = *pf::Image::withMat(pixels, 1, pf::ImageOrientation::Up);
    // Compares the pointers, so the very same image object has to come back.
    EXPECT_EQ(qv_uprightPixelsOfImage(upright), upright);

    cv::Mat clockwise;
    // An image marked Right is stored a quarter turn away from upright, and turning it clockwise
    // sets it right: 3 x 5 becomes 5 x 3.
    cv::rotate(pixels, clockwise, cv::ROTATE_90_CLOCKWISE);
    const struct {
        const char* name;
        pf::ImageOrientation orientation;
        double scale;
        cv::Mat expected;
    } cases[] = {
        {"upright at scale 2", pf::ImageOrientation::Up, 2, pixels},
        {"a quarter turn clockwise", pf::ImageOrientation::Right, 1, clockwise},
    };
    for (const auto& c : cases) {
        auto image = *pf::Image::withMat(pixels, c.scale, c.orientation);
        auto handed = qv_uprightPixelsOfImage(image);
        // Scale 2 becomes 1 without resampling: the pixels stay as they were and just the scale
        // value changes.
        EXPECT_EQ(handed->scale(), 1) << c.name;
        EXPECT_EQ(handed->orientation(), pf::ImageOrientation::Up) << c.name;
        ASSERT_EQ(handed->mat().size(), c.expected.size()) << c.name;
        EXPECT_EQ(cv::norm(handed->mat(), c.expected, cv::NORM_INF), 0) << c.name;
    }
}

TEST_F(QVCameraRollSharerTest, SavedPhotosMatchTheDeliveredImagesWithTheirMetadata) {
    // The saved files are judged by external readers, so the test is skipped unless all three are
    // installed.
    const bool tools = sharertest::toolExists("exiftool") && sharertest::toolExists("identify") &&
                       sharertest::toolExists("tiffinfo");
    if (!tools) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool, identify or tiffinfo is not installed");
    struct Case {
        std::uint64_t level;
        const char* extension;
        const char* format;
        bool exact;
        bool metadata;
    };
    // The library keeps the files of the levels already tried. Remembering them lets each pass
    // pick out the two it has just added.
    std::vector<fs::path> seen;
    // JPEG loses detail, so it is held to a likeness and not to equality; PNG and TIFF must give
    // back exact pixels. The metadata is expected in the JPEG and TIFF files but not in the PNG
    // ones.
    for (const Case& c : {Case{QVExportQualityLevelJPEGHigh, ".jpg", "JPEG", false, true},
                          Case{QVExportQualityLevelPNG, ".png", "PNG", true, false},
                          Case{QVExportQualityLevelTIFF, ".tiff", "TIFF", true, true}}) {
        SCOPED_TRACE(c.format);
        settings->setQualityLevel(QVExportQualityLevel(c.level));
        auto delegate = std::make_shared<RecordingSharerDelegate>();
        Outcomes outcomes;
        auto sharer = shareToLibrary({photo("leuvenA.jpg"), photo("building.jpg")}, outcomes, delegate);
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_TRUE(outcomes.calls[0].first) << (outcomes.calls[0].second ? outcomes.calls[0].second->debugDescription() : "");
        EXPECT_EQ(delegate->processed, (std::vector<std::size_t>{0, 1}));
        // The encoded bytes go straight to the library: nothing passes through the temporary folder.
        EXPECT_TRUE(temporaryFileNames().empty());

        std::vector<fs::path> files;
        for (const auto& file : libraryFiles())
            if (std::find(seen.begin(), seen.end(), file) == seen.end()) files.push_back(file);
        ASSERT_EQ(files.size(), 2u);
        seen.insert(seen.end(), files.begin(), files.end());
        // Pairing files[i] with images[i] relies on libraryFiles giving the new files in the order
        // in which they were shared.
        for (std::size_t i = 0; i < 2; ++i) {
            const fs::path file = files[i];
            EXPECT_EQ(file.extension().string(), c.extension) << file;
            const cv::Mat decoded = cv::imread(file.string(), cv::IMREAD_COLOR);
            ASSERT_FALSE(decoded.empty());
            const cv::Mat delivered = bgrOf(*sharer->images[i]);
            ASSERT_EQ(decoded.size(), delivered.size());
            // PSNR is a logarithmic measure in which a higher value means a closer match; equal
            // pixels have a largest difference of 0.
            if (c.exact)
                EXPECT_EQ(cv::norm(decoded, delivered, cv::NORM_INF), 0.0);
            else
                EXPECT_GT(cv::PSNR(decoded, delivered), 35.0);
            const std::string identified =
                sharertest::commandOutput("identify -format '%m %w %h' '" + file.string() + "'");
            EXPECT_EQ(identified, std::string(c.format) + " " + std::to_string(delivered.cols) + " " +
                                      std::to_string(delivered.rows));
        }
        // files[0] is leuvenA.jpg, the photo that carries a GPS position. The repeated -s makes
        // exiftool print bare values, one to a line, and a tag that is absent prints nothing,
        // hence the empty text for PNG.
        const std::string exif = sharertest::commandOutput("exiftool -s -s -s -GPSLatitudeRef -Make '" +
                                                           files[0].string() + "'");
        if (c.metadata)
            EXPECT_EQ(exif, "North\nApple\n");
        else
            EXPECT_EQ(exif, "");
        if (c.level == QVExportQualityLevelTIFF) {
            const std::string info = sharertest::commandOutput("tiffinfo '" + files[0].string() + "' 2>/dev/null");
            EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
        }
    }
}

// A photo whose bytes the disk refuses part-way (a file size limit here; a full disk is the same
// to the library), in the middle and at the end: it is reported at the end with the cause in
// words, leaves no part of itself in the library, and the photos beside it are saved whole, in
// their order.
TEST_F(QVCameraRollSharerTest, APhotoTheDiskRefusesIsReportedAtTheEndAndTheOthersAreSaved) {
    settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelPNG));
    // Noise does not compress: its PNG is far larger than those of the photos.
    cv::Mat noise(1200, 1600, CV_8UC3);
    // 1600 x 1200 pixels of 3 bytes make 5.76 MB. Random values leave PNG nothing to squeeze out,
    // so the file stays well above the 3 MB limit set below.
    cv::randu(noise, 0, 255);
    const fs::path large = root.path() / "noise.png";
    ASSERT_TRUE(cv::imwrite(large.string(), noise));
    auto noisy = [&] { return front(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(large.string()))); };
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The position of the noisy photo among the three: 1 is the middle, 2 the end.
    for (const std::size_t refused : {std::size_t(1), std::size_t(2)}) {
        SCOPED_TRACE(refused);
        // Taken anew in each pass, since the first pass leaves two photos in the library.
        const std::vector<fs::path> before = libraryFiles();
        QVSharerAssets assets = {photo("fruits.jpg"), photo("building.jpg")};
        assets.insert(assets.begin() + std::ptrdiff_t(refused), noisy());
        auto delegate = std::make_shared<RecordingSharerDelegate>();
        Outcomes outcomes;
        // Files over 3 MB cannot be written; the signal that would end the process is ignored, so
        // that the write fails after its first part.
        auto* previousHandler = ::signal(SIGXFSZ, SIG_IGN);
        // Starts from the saved limits and lowers just the soft one. The hard limit stays, so the
        // process may raise the soft limit again without special rights.
        struct rlimit limited = saved;
        limited.rlim_cur = 3 << 20;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The size limit and the signal setting hold for the whole process, so they cover just
        // this share and are put back straight after it, before the checks that could leave the
        // test.
        auto sharer = shareToLibrary(assets, outcomes, delegate);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previousHandler);
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_FALSE(outcomes.calls[0].first);
        ASSERT_TRUE(outcomes.calls[0].second);
        // The refused photo counts as processed too, so progress runs to the end although the
        // share as a whole reports failure.
        EXPECT_EQ(delegate->processed, (std::vector<std::size_t>{0, 1, 2}));
        // What the share screen's error line and alert say: the cause in words, with no error
        // domain and number, no folder and no name from the code.
        const std::string said = qv_errorCauseDescription(*outcomes.calls[0].second);
        EXPECT_NE(said.find("cannot be saved"), std::string::npos) << said;
        // strerror(EFBIG) is the system's own wording for a file that is too large, so the real
        // cause has to come through to the message.
        EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
        EXPECT_EQ(said.find(root.path().string()), std::string::npos) << said;
        // Refuses a number in brackets, such as "(27)", and the prefixes of error domains and
        // class names.
        EXPECT_FALSE(std::regex_search(said, std::regex(R"(\(-?[0-9]+\)|com\.quarvel|pf\.|MVError|QVError)"))) << said;
        // The two others, whole and in their order; nothing else, not even a hidden part.
        std::vector<fs::path> added;
        for (const auto& file : libraryFiles())
            if (std::find(before.begin(), before.end(), file) == before.end()) added.push_back(file);
        ASSERT_EQ(added.size(), 2u) << ::testing::PrintToString(added);
        std::vector<cv::Size> shared;
        // The refused photo was loaded and captured before its write failed, so it is left out
        // here: with refused at 1, the images at 0 and 2 remain. Their sizes then show that the
        // saved files kept the order.
        for (std::size_t i = 0; i < sharer->images.size(); ++i)
            if (i != refused) shared.push_back(bgrOf(*sharer->images[i]).size());
        EXPECT_EQ(cv::imread(added[0].string()).size(), shared[0]);
        EXPECT_EQ(cv::imread(added[1].string()).size(), shared[1]);
        for (const auto& file : added) EXPECT_NE(file.filename().string()[0], '.') << file;
        EXPECT_TRUE(temporaryFileNames().empty());
    }
}

// The program ends (its window closed) right after a three-photo save started: its end waits for
// the save, the three photos reach the library and no copy stays in the temporary folder.
TEST_F(QVCameraRollSharerTest, TheProgramsEndWaitsForASaveAndLeavesNoCopyBehind) {
    const std::size_t before = libraryFiles().size();
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    // Started directly and not through shareToLibrary, which would wait for the outcome before the
    // test could look at the work under way.
    auto sharer = QVSharer::initWithAssets<Capturing<QVCameraRollSharer>>(
        {photo("fruits.jpg"), photo("building.jpg"), photo("leuvenA.jpg")});
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    // The share is listed as soon as shareWithCompletion returns, before the run loop has turned.
    EXPECT_EQ(QVWorkInFlight::pending(), (std::vector<std::string>{"sharing 3 photos"}));
    EXPECT_TRUE(QVWorkInFlight::finishBeforeExit());
    EXPECT_TRUE(QVWorkInFlight::pending().empty());
    // There is no wait of its own here: finishBeforeExit must not return before the outcome has
    // been delivered.
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_TRUE(outcomes.calls[0].first);
    EXPECT_EQ(libraryFiles().size(), before + 3);
    EXPECT_TRUE(temporaryFileNames().empty());
}

// Photos encode side by side, and a small one finishes before a large one handed over before it:
// the library still takes them in the order of the share, and each counts as processed (the
// screen's progress, then "All saved!") only once the library has it.
TEST_F(QVCameraRollSharerTest, PhotosEncodedSideBySideReachTheLibraryInTheirOrder) {
    settings->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelPNG));
    // 2400 x 1800 pixels of noise take far longer to encode than the photos shared after them, so
    // the first image handed over is likely to be the last one encoded.
    cv::Mat noise(1800, 2400, CV_8UC3);
    cv::randu(noise, 0, 255);
    const fs::path large = root.path() / "large.png";
    ASSERT_TRUE(cv::imwrite(large.string(), noise));
    const std::size_t before = libraryFiles().size();
    struct CountingDelegate : RecordingSharerDelegate {
        std::shared_ptr<pf::PhotoLibrary> library;
        std::vector<std::size_t> inLibrary;
        // The base call keeps filling processed. The library is counted inside the notice itself,
        // which records what it held at the moment the photo was reported.
        void assetProcessed(std::size_t index) override {
            RecordingSharerDelegate::assetProcessed(index);
            inLibrary.push_back(library->fetchAssetsWithOptions(nullptr)->count());
        }
    };
    auto delegate = std::make_shared<CountingDelegate>();
    delegate->library = library;
    Outcomes outcomes;
    auto sharer = shareToLibrary({front(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(large.string()))),
                                  photo("fruits.jpg"), photo("building.jpg"), photo("leuvenA.jpg")},
                                 outcomes, delegate);
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_TRUE(outcomes.calls[0].first);
    const auto files = libraryFiles();
    ASSERT_EQ(files.size(), before + 4);
    std::vector<cv::Size> saved, shared;
    // New files start at index before. The order is compared by image size, and the first size
    // must be that of the noise picture even though its encoding takes longest.
    for (std::size_t i = before; i < files.size(); ++i) saved.push_back(cv::imread(files[i].string()).size());
    for (const auto& image : sharer->images) shared.push_back(bgrOf(*image).size());
    EXPECT_EQ(saved, shared);
    EXPECT_EQ(saved.front(), noise.size());
    EXPECT_TRUE(temporaryFileNames().empty());
    ASSERT_EQ(delegate->processed, (std::vector<std::size_t>{0, 1, 2, 3}));
    // When photo i is reported, at least i + 1 new photos must be present: for photo 2 that is
    // before + 3. More are allowed, as later ones may already have arrived.
    for (std::size_t i = 0; i < delegate->inLibrary.size(); ++i)
        EXPECT_GE(delegate->inLibrary[i], before + i + 1) << "photo " << i << " counted before the library had it";
}

// A save whose sharer goes while its photos are being encoded gives up those it had not handed to
// the library yet; those it had are saved whole. Nothing half-written stays, and the library's
// index lists exactly the files its folder holds.
TEST_F(QVCameraRollSharerTest, ASaveThatGoesLeavesOnlyWholePhotosInTheLibrary) {
    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto sharer = QVSharer::initWithAssets<Capturing<QVCameraRollSharer>>(
        {photo("fruits.jpg"), photo("building.jpg"), photo("leuvenA.jpg")});
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    // Waits for the first image to be handed over, so that the sharer goes in the middle of a save
    // and not before it has begun.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !sharer->images.empty(); }, 30)) << "no photo is handed over";
    // The test's reference to the sharer ends here, while encoding may still be going on
    // elsewhere.
    sharer.reset();
    EXPECT_TRUE(QVWorkInFlight::pending().empty()) << "a share that went is no work under way";
    const fs::path folder = library->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
    // True once no name in the folder begins with a dot, the mark of a file still being written,
    // and the index counts as many photos as there are files.
    auto settled = [&] {
        std::error_code ec;
        // The error_code forms keep the walk from throwing if the folder is not there yet or
        // changes underneath it. On an error the walk stops and the comparison of counts decides.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string()[0] == '.') return false;
        return library->fetchAssetsWithOptions(nullptr)->count() == libraryFiles().size();
    };
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(settled, 30)) << ::testing::PrintToString(libraryFiles());
    EXPECT_TRUE(outcomes.calls.empty()) << "nobody waits for a share that went";
    // imread gives an empty matrix for a file it cannot decode. How many photos got through
    // depends on timing, and none at all is accepted.
    for (const auto& file : libraryFiles()) EXPECT_FALSE(cv::imread(file.string()).empty()) << file;
    // Opens the same folder as a second library, so the index is checked as a later run would find
    // it and not just as this object remembers it.
    auto reopened = pf::PhotoLibrary::libraryWithRootDirectory(library->rootDirectory());
    ASSERT_TRUE(reopened);
    EXPECT_EQ((*reopened)->fetchAssetsWithOptions(nullptr)->count(), libraryFiles().size());
    EXPECT_TRUE(temporaryFileNames().empty());
}

TEST_F(QVCameraRollSharerTest, WithoutAccessItAlertsAndFailsWithoutLoading) {
    struct Case {
        pf::PhotoAuthorizationStatus status;
        const char* alertKey;
    };
    for (const Case& c : {Case{pf::PhotoAuthorizationStatus::NotDetermined, "photos permissions"},
                          Case{pf::PhotoAuthorizationStatus::Denied, "photos permissions"},
                          Case{pf::PhotoAuthorizationStatus::Restricted, "photos restricted"}}) {
        // The status is set before the share starts, as that is when access is checked.
        library->setAuthorizationStatus(c.status);
        auto delegate = std::make_shared<RecordingSharerDelegate>();
        Outcomes outcomes;
        auto sharer = QVSharer::initWithAssets<Capturing<QVCameraRollSharer>>({photo("fruits.jpg")});
        sharer->shareWithCompletion(outcomes.handler(), delegate);
        // No waiting: the refusal is delivered before shareWithCompletion returns.
        ASSERT_EQ(outcomes.calls.size(), 1u);
        EXPECT_FALSE(outcomes.calls[0].first);
        ASSERT_TRUE(outcomes.calls[0].second);
        EXPECT_EQ(outcomes.calls[0].second->domain(), QVErrorDomain);
        EXPECT_EQ(outcomes.calls[0].second->code(), QVErrorCodeSavingFailed);
        const pf::Value reason = outcomes.calls[0].second->userInfo()["camera roll"];
        // asString gives nothing when the value is missing or is not text; the empty string then
        // makes the comparison fail instead of dereferencing nothing.
        EXPECT_EQ(reason.asString() ? *reason.asString() : "", "no authorization");
        ASSERT_EQ(delegate->alerts.size(), 1u);
        EXPECT_EQ(delegate->alerts[0]->model()->key(), c.alertKey);
        EXPECT_FALSE(sharer->imageRequestOperation());
        // Keeps the loop turning for a tenth of a second, so that an image loaded in spite of the
        // refusal would show up in images.
        pf::RunLoop::main()->runUntil([] { return false; }, 0.1);
        EXPECT_TRUE(sharer->images.empty());
    }
    EXPECT_TRUE(libraryFiles().empty());
}

// ---- saving projects ----

class QVProjectSharerTest : public sharertest::SharerTest {
protected:
    // Makes a project that counts as edited for the named photo: two steps, a place among the
    // unsaved projects, and the key project entry that ties it to the photo. Assets made from the
    // same photo afterwards find their edits through that entry.
    std::shared_ptr<QVProject> editedProject(const std::string& name) {
        auto project = QVProject::initWithSourceAsset(photoAsset(name));
        // The tests look at where projects are kept and not at their pictures, so one tiny plain
        // texture serves both steps.
        auto texture = MVTexture::textureWithSize(cv::Size2d(4, 4), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        texture->load(cv::Mat(4, 4, CV_8UC4, cv::Scalar(9, 9, 9, 255)));
        // The first step is the photo itself; the second one is an edit.
        EXPECT_TRUE(project->pushEdit(texture, std::string("Original")).ok());
        EXPECT_TRUE(project->pushEdit(texture, std::string("Edit")).ok());
        EXPECT_TRUE(unsaved->pushProject(project).ok());
        keyProjects->setKeyProject(project, photoAsset(name));
        return project;
    }
};

TEST_F(QVProjectSharerTest, MovesEditedProjectsToTheSavedOnes) {
    // Both projects exist before the assets are made, and the check of hasEdits confirms the link
    // before anything is shared.
    auto first = editedProject("fruits.jpg");
    auto second = editedProject("building.jpg");
    const QVSharerAssets assets{photo("fruits.jpg"), photo("building.jpg")};
    ASSERT_TRUE(assets[0]->hasEdits());
    EXPECT_TRUE(QVProjectSharer::isEnabledForAssets(assets));
    // One photo without edits is enough to turn the destination off, even beside an edited one. An
    // empty selection turns it off as well.
    EXPECT_FALSE(QVProjectSharer::isEnabledForAssets({photo("fruits.jpg"), photo("leuvenA.jpg")}));
    EXPECT_FALSE(QVProjectSharer::isEnabledForAssets({}));

    auto delegate = std::make_shared<RecordingSharerDelegate>();
    Outcomes outcomes;
    auto sharer = QVSharer::initWithAssets<QVProjectSharer>(assets);
    sharer->shareWithCompletion(outcomes.handler(), delegate);
    // Projects move within the call itself, so the outcome is there without turning the run loop.
    ASSERT_EQ(outcomes.calls.size(), 1u);
    EXPECT_TRUE(outcomes.calls[0].first);
    EXPECT_EQ(delegate->processed, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(saved->contains(*first));
    EXPECT_TRUE(saved->contains(*second));
    // The projects have been moved, not copied: none is left among the unsaved ones.
    EXPECT_TRUE(unsaved->projects().empty());
    // Saved already: no longer offered.
    EXPECT_FALSE(QVProjectSharer::isEnabledForAssets({photo("fruits.jpg")}));

    auto unedited = QVSharer::initWithAssets<QVProjectSharer>({photo("leuvenA.jpg")});
    // Starting with an unedited photo is a programming error and not a failed share, so callers
    // have to ask isEnabledForAssets first.
    EXPECT_THROW(unedited->shareWithCompletion(outcomes.handler(), delegate), MVInvalidArgumentException);
}

}  // namespace QVSharerTests
}  // namespace
