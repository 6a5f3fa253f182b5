/*
 * Tests a processor that places a photo, the front, in a movable quad on a canvas of a chosen
 * ratio, over a back that is either a blur of the same photo or a coloured pattern. Expected sizes
 * are worked out by hand, and expected pictures come from OpenCV versions of the blur and the
 * warp. Setters change state or remake textures and process() draws, so tests find out what was
 * redrawn by comparing texture pointers and generation IDs from before and after. Others cover
 * refused values, stored models and object lifetime.
 */
#include "app/features/geometry/QVVavezidoProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"
#include "MVKit/MVException.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/geometry/QVRoundedRectBorderProcessor.h"
#include "app/interaction/objects/QVVavezidoProcessorObjectsHandler.h"
#include "app/interaction/validation/QVFeatureContentTransformationValidator.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVVavezidoProcessorTest_ {

// The photo is stretched to the given size without keeping its ratio, and comes out opaque. The
// check for an empty image is an EXPECT because gtest's ASSERT macros need a function that returns
// void.
cv::Mat vavezidoPhoto(const char* name, cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath(std::string("photos/") + name).string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << name;
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

std::shared_ptr<MVTexture> photoTexture(cv::Size size, const char* name = "building.jpg") {
    return MVTexture::textureWithImage(vavezidoPhoto(name, size));
}

// One opaque colour, for tests that look at sizes and state, where the picture's content does not
// matter.
std::shared_ptr<MVTexture> flatTexture(cv::Size size) {
    return MVTexture::textureWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(30, 120, 200, 255)));
}

// For the upright quads compared here the bounding box is the quad itself, so one rectangle checks
// all four corners.
pf::Rect quadBounds(const std::shared_ptr<MVQuad>& quad) {
    return quad->boundingRect();
}

class QVVavezidoProcessorTest : public gputest::GPUTest3 {};

TEST_F(QVVavezidoProcessorTest, CanvasSizesFollowTheRatioTable) {
    // The second argument is the canvas's longer side, which stays 1280 for every ratio in the
    // table.
    QVVavezidoProcessor processor(flatTexture({16, 12}), 1280);
    struct Row {
        std::uint64_t ratio;
        pf::Size upright, inversed;
    };
    // The shorter side is 1280 divided by the ratio, with a fraction taken up: 3:2 gives 853.33
    // and so 854, and 2.35:1 gives 544.68 and so 545. Upright means portrait, and the inversed
    // flag swaps width and height.
    for (const Row& row : {Row{QVAspectRatio1x1, {1280, 1280}, {1280, 1280}},
                           Row{QVAspectRatio5x4, {1024, 1280}, {1280, 1024}},
                           Row{QVAspectRatio4x3, {960, 1280}, {1280, 960}},
                           Row{QVAspectRatio3x2, {854, 1280}, {1280, 854}},
                           Row{QVAspectRatio16x10, {800, 1280}, {1280, 800}},
                           Row{QVAspectRatio16x9, {720, 1280}, {1280, 720}},
                           Row{QVAspectRatio235x1, {545, 1280}, {1280, 545}}}) {
        SCOPED_TRACE(row.ratio);
        processor.setIsRatioInversed(false);
        EXPECT_EQ(processor.outputSizeForAspectRatio(QVAspectRatio(row.ratio)), row.upright);
        processor.setIsRatioInversed(true);
        EXPECT_EQ(processor.outputSizeForAspectRatio(QVAspectRatio(row.ratio)), row.inversed);
    }
    // The flag is still true from the last row, and with it 16:9 would give 1280 × 720.
    processor.setIsRatioInversed(false);
    processor.setAspectRatio(QVAspectRatio(QVAspectRatio16x9));
    // Output and pattern already have the new size after the setter, with no process() in between.
    EXPECT_EQ(processor.output()->size(), cv::Size2d(720, 1280));
    EXPECT_EQ(processor.patternTexture()->size(), cv::Size2d(720, 1280));
}

TEST_F(QVVavezidoProcessorTest, FrontSizeAndFittedQuadFollowTheTables) {
    struct Row {
        pf::Size input, front;
        pf::Rect quad;
    };
    // 4000 × 3000 shrinks by 0.32 to 1280 × 960, while 640 × 480 already fits and keeps its size.
    // For 5000 × 3 the height would be 0.768 and is taken up to 1, so the front never loses a
    // dimension.
    for (const Row& row : {Row{{4000, 3000}, {1280, 960}, pf::Rect::make(0, 160, 1280, 960)},
                           Row{{640, 480}, {640, 480}, pf::Rect::make(0, 160, 1280, 960)},
                           Row{{5000, 3}, {1280, 1}, pf::Rect::make(0, 639.5, 1280, 1)}}) {
        SCOPED_TRACE(testing::Message() << row.input.width << "x" << row.input.height);
        EXPECT_EQ(QVVavezidoProcessor::frontSizeForInputSize(row.input, 1280), row.front);
    }
    // A real processor over a small photo: the front is not enlarged, the quad is.
    QVVavezidoProcessor processor(photoTexture({640, 480}), 1280);
    EXPECT_EQ(processor.mixerInput()->size(), cv::Size2d(640, 480));
    // The mask covers the front pixel for pixel, so it follows the front's size and not the
    // canvas's.
    EXPECT_EQ(processor.mask()->size(), processor.mixerInput()->size());
    // An ASSERT, because the next line indexes the first object.
    ASSERT_EQ(processor.objects().size(), 1u);
    EXPECT_EQ(quadBounds(processor.objects()[0]), pf::Rect::make(0, 160, 1280, 960));
    EXPECT_EQ(processor.defaultObjects().size(), 1u);
    // On a 16:9 canvas the re-fitted photo fills the width, centred (origin not rounded).
    processor.setAspectRatio(QVAspectRatio(QVAspectRatio16x9));
    // Here the photo is scaled by 720/640 = 1.125 to 720 × 540, and its top lies at (1280 - 540) /
    // 2 = 370.
    processor.resetDefaultObjectToAspectFit();
    EXPECT_EQ(quadBounds(processor.objects()[0]), pf::Rect::make(0, 370, 720, 540));
}

TEST_F(QVVavezidoProcessorTest, BlurChainOfALargePhotoHasTheExpectedLevels) {
    auto input = flatTexture({4000, 3000});
    // Level 0 is already half the photo, so level i is reduced by 2 to the power i + 1: level 5 is
    // 1/64, where 62.5 × 46.875 becomes 63 × 47. The level counts in these tests fit the whole
    // part of log2 of the short side, less one: 10 for 3000, 7 for 480 and 1 for 4 to 7.
    auto levels = QVVavezidoProcessor::createDownsamplingPyramid(input);
    ASSERT_EQ(levels.size(), 10u);
    EXPECT_EQ(levels[5]->size(), cv::Size2d(63, 47));
    // Five steps up from level 5 end at the size of level 0, half the photo.
    auto upsampled = QVVavezidoProcessor::upsampleWithOutputs(levels, 5);
    EXPECT_EQ(upsampled->size(), cv::Size2d(2000, 1500));
    // The largest centred area with the canvas's ratio: a square of 1500 leaves 500 columns over,
    // 250 on each side.
    EXPECT_EQ(QVVavezidoProcessor::aspectFillCropRectOfTexture(upsampled, {1280, 1280}),
              (MVRect{250, 0, 1500, 1500}));
    // 1500 * 720 / 1280 = 843.75 gives a width of 844, and (2000 - 843.75) / 2 = 578.125 gives an
    // x of 578.
    EXPECT_EQ(QVVavezidoProcessor::aspectFillCropRectOfTexture(upsampled, {720, 1280}),
              (MVRect{578, 0, 844, 1500}));
    // The outputs run opposite to the pyramid, from the smaller size to the larger, as upsampling
    // fills them in that order.
    const auto outputs = QVVavezidoProcessor::outputsForTextures(levels, 3);
    ASSERT_EQ(outputs.size(), 3u);
    EXPECT_EQ(outputs[0]->size(), levels[2]->size());
    EXPECT_EQ(outputs[2]->size(), levels[0]->size());
}

TEST_F(QVVavezidoProcessorTest, BlurMatchesAnOpenCVPyramidChainAndCentredCrop) {
    const cv::Mat photo = vavezidoPhoto("leuvenA.jpg", {640, 480});
    for (const pf::Size canvas : {pf::Size{1280, 1280}, pf::Size{720, 1280}}) {
        auto blur = QVVavezidoProcessor::createSmoothTexture(MVTexture::textureWithImage(photo), canvas);
        // 480 gives 7 levels; the chain goes down 6 halvings (1/64) and back up 5.
        std::vector<cv::Mat> down{photo};
        // The sizes run from 640 × 480 through 320 × 240 down to 20 × 15 and 10 × 8; odd sizes are
        // rounded up.
        for (int i = 0; i < 6; ++i) {
            cv::Mat next;
            cv::pyrDown(down.back(), next);
            down.push_back(next);
        }
        cv::Mat up = down[6];
        // The loop stops at index 1, so the result is 320 × 240 and not the full photo. The target
        // size is passed because doubling does not always lead back: 8 rows would become 16, where
        // the level above has 15.
        for (int i = 5; i >= 1; --i) {
            cv::Mat next;
            cv::pyrUp(up, next, down[i].size());
            up = next;
        }
        // s is the number of blur pixels per canvas pixel, limited by the tighter side. For 1280 ×
        // 1280 it is 240/1280 = 0.1875, which crops 240 × 240 at x = 40. For 720 × 1280 the crop
        // is 135 × 240, and x = 92.5 rounds to 93.
        const double s = std::min(up.cols / canvas.width, up.rows / canvas.height);
        const cv::Rect crop(int(std::round((up.cols - canvas.width * s) / 2)),
                            int(std::round((up.rows - canvas.height * s) / 2)), int(std::round(canvas.width * s)),
                            int(std::round(canvas.height * s)));
        const cv::Mat expected = up(crop);
        const cv::Mat actual = blur->image();
        // The sizes must agree before the pixels can be compared, so a mismatch ends the test
        // here.
        ASSERT_EQ(actual.size(), expected.size());
        const auto diff = proctest::difference(expected, actual);
        // The engine halves with box filters where OpenCV uses its 5 × 5 Gaussian: the two chains
        // agree within a few levels on average, and both are far from the unblurred photo.
        EXPECT_LT(diff.mean, 13) << diff;
        EXPECT_LT(diff.max, 64) << diff;
        cv::Mat sharp;
        // The unblurred photo at the blur's size is the counter-check: the result must be over
        // twice as far from it as from the reference, so a pass that only scaled the photo would
        // fail.
        cv::resize(photo, sharp, cv::Size(up.cols, up.rows), 0, 0, cv::INTER_AREA);
        EXPECT_GT(proctest::difference(sharp(crop), actual).mean, 2 * diff.mean);
    }
}

TEST_F(QVVavezidoProcessorTest, SmallPhotosUseACopyOfThemselvesAsBackground) {
    // Under 4 pixels, and 4 to 7 pixels (a single pyramid level, nothing to upsample through):
    // the background is the photo itself and never empty. From 8 on the chain runs.
    for (const cv::Size size : {cv::Size{3, 9}, cv::Size{4, 4}, cv::Size{7, 30}, cv::Size{6, 5}, cv::Size{8, 8}}) {
        SCOPED_TRACE(testing::Message() << size);
        const cv::Mat photo = vavezidoPhoto("fruits.jpg", size);
        QVVavezidoProcessor processor(MVTexture::textureWithImage(photo), 1280);
        ASSERT_TRUE(processor.blurTexture());
        // The shorter side decides, so 7 × 30 takes the copy and 8 × 8 the chain.
        if (std::min(size.width, size.height) < 8) {
            EXPECT_EQ(proctest::difference(processor.blurTexture()->image(), photo).max, 0);
            // Equal pixels but another object: the background must not be the input texture
            // itself.
            EXPECT_NE(processor.blurTexture(), processor.input());
        }
        processor.process();
        const cv::Mat output = processor.output()->image();
        EXPECT_EQ(output.size(), cv::Size(1280, 1280));
        // The whole canvas is covered: opaque everywhere.
        std::vector<cv::Mat> channels;
        cv::split(output, channels);
        // Any pixel that neither back nor front covered opaquely would be counted here.
        EXPECT_EQ(cv::countNonZero(channels[3] != 255), 0);
    }
}

TEST_F(QVVavezidoProcessorTest, MixedCanvasIsTheFrontWarpedIntoTheQuadOverTheBack) {
    const cv::Mat photo = vavezidoPhoto("fruits.jpg", {300, 200});
    QVVavezidoProcessor processor(MVTexture::textureWithImage(photo), 400);
    // The pattern name is left at its default, the solid one, so the back is one flat colour that
    // the reference can fill in directly.
    processor.setBackgroundType(QVVavezidoBackground(QVVavezidoBackgroundPattern));
    // These channels times 255 are the 51, 102 and 153 of the reference's back.
    processor.setColor(MVVector3{0.2f, 0.4f, 0.6f});
    processor.setAspectRatio(QVAspectRatio(QVAspectRatio4x3));
    // Upright 4:3 would be 300 × 400; the flag turns it into the 400 × 300 checked next.
    processor.setIsRatioInversed(true);
    ASSERT_EQ(processor.outputSize(), (pf::Size{400, 300}));
    // A rotated, scaled quad partly outside the canvas.
    const double angle = 0.4, cx = 230, cy = 140;
    std::array<cv::Point2f, 4> corners;
    const double hw = 150, hh = 100;
    // Corners run top-left, top-right, bottom-right, bottom-left. The source corners of the
    // reference warp have to keep this order, or the photo would come out mirrored or twisted.
    const std::array<std::pair<double, double>, 4> local{{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}};
    for (int i = 0; i < 4; ++i) {
        // Turns each corner by the angle about (230, 140). The first lands near (130.8, -10.5),
        // above the canvas, and the second near (407.1, 106.3), past its right edge, so clipping
        // is tested as well.
        corners[i] = cv::Point2f(float(cx + local[i].first * std::cos(angle) - local[i].second * std::sin(angle)),
                                 float(cy + local[i].first * std::sin(angle) + local[i].second * std::cos(angle)));
    }
    auto quad = std::make_shared<MVQuad>(MVQuadCorners{pf::Point{corners[0].x, corners[0].y},
                                                       pf::Point{corners[1].x, corners[1].y},
                                                       pf::Point{corners[2].x, corners[2].y},
                                                       pf::Point{corners[3].x, corners[3].y}});
    processor.setObjects({quad});
    processor.process();
    const cv::Mat actual = processor.output()->image();

    // Reference: the front texture warped with OpenCV over the solid back.
    const cv::Mat front = processor.mixerInput()->image();
    const std::array<cv::Point2f, 4> source{cv::Point2f(0, 0), cv::Point2f(float(front.cols), 0),
                                            cv::Point2f(float(front.cols), float(front.rows)),
                                            cv::Point2f(0, float(front.rows))};
    const cv::Mat h = cv::getPerspectiveTransform(source.data(), corners.data());
    cv::Mat expected(actual.size(), CV_8UC4, cv::Scalar(51, 102, 153, 255));
    cv::Mat warped, coverage;
    cv::warpPerspective(front, warped, h, actual.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    // A white image sent through the same warp marks where the photo lands. Nearest sampling keeps
    // it at 0 or 255, so it can serve as a copy mask.
    cv::warpPerspective(cv::Mat(front.size(), CV_8U, cv::Scalar(255)), coverage, h, actual.size(), cv::INTER_NEAREST,
                        cv::BORDER_CONSTANT);
    warped.copyTo(expected, coverage);
    // The quad's outline is sampled differently by each; leave a two-pixel seam out.
    cv::Mat seam;
    cv::morphologyEx(coverage, seam, cv::MORPH_GRADIENT, cv::Mat::ones(5, 5, CV_8U));
    cv::Mat diff;
    cv::absdiff(expected, actual, diff);
    diff.setTo(cv::Scalar::all(0), seam);
    double worst = 0;
    // minMaxLoc takes a single channel, so the four channels are laid out as one before the
    // search.
    cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
    // Single pixels on sharp detail may differ a good deal between the two samplers; the mean
    // below keeps the picture as a whole close.
    EXPECT_LE(worst, 48);
    EXPECT_LT(cv::mean(diff)[0], 1.5);
    // Both the photo and the back are in it.
    EXPECT_GT(cv::countNonZero(coverage), 30000);
    // The canvas has 120000 pixels, so photo and back must each fill more than a quarter of it.
    EXPECT_GT(cv::countNonZero(coverage == 0), 30000);
}

TEST_F(QVVavezidoProcessorTest, ScreenPassDrawsWhatProcessDraws) {
    QVVavezidoProcessor processor(photoTexture({320, 240}), 256);
    // A frame makes the front more than a plain copy of the photo, so the screen pass has to show
    // that work too.
    processor.setFrameWidth(0.3);
    processor.process();
    const cv::Mat processed = processor.output()->image();
    cv::Mat screen;
    // The screen's first row is the framebuffer's last.
    cv::flip(proctest::drawnOnScreen(processor, {256, 256}, cv::Rect2d(0, 0, 256, 256)), screen, 0);
    EXPECT_LE(proctest::difference(processed, screen).max, 2);
    // The front's mask stays the white it was cleared to and the blend is the normal one, so a
    // gesture's frame neither samples the mask nor computes the other blend modes.
    EXPECT_EQ(processor.mixer()->screenProgramDefines(),
              (std::vector<std::string>{"MV_NORMAL_BLEND", "MV_UNIFORM_MASK"}));
}

TEST_F(QVVavezidoProcessorTest, ExpensivePartsRunOnlyWhenTheirInputsChange) {
    QVVavezidoProcessor processor(photoTexture({320, 240}), 256);
    // The first process() draws the parts that the following lines record as the starting point.
    processor.process();
    const auto blur = processor.blurTexture();
    // Pointers show whether a texture was replaced, generation IDs whether it was drawn into
    // again; a redraw in place would leave the pointer as it was.
    const std::string frontID = processor.mixerInput()->generationID();
    const std::string patternID = processor.patternTexture()->generationID();
    const auto output = processor.output();
    auto mixer = processor.mixer();

    // A gesture frame: only the quad moves; nothing else is made again.
    auto quad = processor.objects()[0];
    processor.setObjects({MVQuad::quadFromRect(pf::Rect::make(10, 20, 200, 150))});
    processor.process();
    EXPECT_EQ(processor.blurTexture(), blur);
    EXPECT_EQ(processor.mixerInput()->generationID(), frontID);
    EXPECT_EQ(processor.patternTexture()->generationID(), patternID);
    EXPECT_EQ(processor.mixer(), mixer);

    // The same ratio again re-makes nothing; Content does not render the pattern.
    processor.setAspectRatio(QVAspectRatio(QVAspectRatio1x1));
    EXPECT_EQ(processor.output(), output);
    // The colour belongs to the pattern, which is not on show yet. The change has to be remembered
    // until the pattern background is chosen below.
    processor.setColor(MVVector3{1, 0, 0});
    processor.process();
    EXPECT_EQ(processor.patternTexture()->generationID(), patternID);
    EXPECT_TRUE(processor.shouldProcessFrame());
    // Pattern after the colour change renders once.
    processor.setBackgroundType(QVVavezidoBackground(QVVavezidoBackgroundPattern));
    processor.process();
    const std::string rendered = processor.patternTexture()->generationID();
    EXPECT_NE(rendered, patternID);
    // With nothing changed since, a second process() must leave the pattern as it is.
    processor.process();
    EXPECT_EQ(processor.patternTexture()->generationID(), rendered);
    // Red at full strength proves that the colour set while the pattern was hidden did reach it.
    EXPECT_EQ(processor.output()->pixelValue({0, 0}).x, 1.0f);

    // A frame value redraws the front only.
    processor.setFrameWidth(0.5);
    processor.process();
    EXPECT_NE(processor.mixerInput()->generationID(), frontID);
    EXPECT_EQ(processor.patternTexture()->generationID(), rendered);
    EXPECT_EQ(processor.blurTexture(), blur);

    // A new ratio makes new textures and, for a new canvas size, a new blur.
    processor.setAspectRatio(QVAspectRatio(QVAspectRatio16x9));
    // The output is replaced by the setter itself, so a pointer taken earlier no longer leads to
    // the current canvas.
    EXPECT_NE(processor.output(), output);
    processor.process();
    EXPECT_NE(processor.blurTexture(), blur);
    // Half of 320 × 240 is 160 × 120. The canvas is now 144 × 256, so the crop is 120 high and 144
    // * 120 / 256 = 67.5 wide, rounded to 68.
    EXPECT_EQ(processor.blurTexture()->size(), cv::Size2d(68, 120));
}

TEST_F(QVVavezidoProcessorTest, UnknownPatternNamesAreRefusedWhereTheyAreSet) {
    QVVavezidoProcessor processor(flatTexture({32, 24}), 128);
    // A valid name other than the default, so that keeping the old name can be told apart from
    // falling back to the default.
    processor.setPatternModelName("QVFramePatternDots");
    ASSERT_EQ(processor.patternModelName(), "QVFramePatternDots");
    // From code: a logged error, the name stays.
    processor.setPatternModelName("QVFramePatternNoSuchThing");
    EXPECT_EQ(processor.patternModelName(), "QVFramePatternDots");
    processor.setPatternModelName("");
    EXPECT_EQ(processor.patternModelName(), "QVFramePatternDots");
    // By key, as stored state and presets set it: checking gives an error naming the pattern, and
    // setting keeps the name.
    const pf::Value unknown(std::string("QVFramePatternNoSuchThing"));
    // Validation reports an error that callers can show, whereas the setter by key leaves the name
    // alone without throwing.
    auto status = processor.validateValueForKey(unknown, "patternModelName");
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().localizedDescription().find("QVFramePatternNoSuchThing"), std::string::npos);
    (void)processor.setValueForKey(unknown, "patternModelName");
    EXPECT_EQ(processor.patternModelName(), "QVFramePatternDots");
    // A whole stored model with a bad name is refused and changes nothing.
    pf::Dictionary model = processor.inputModel();
    model.set(pf::Value(std::string("patternModelName")), pf::Value(std::string("Bogus")));
    // A valid value beside the bad name: frameWidth still being 0 afterwards shows that the model
    // is taken whole or not at all.
    model.set(pf::Value(std::string("frameWidth")), pf::Value(0.5));
    EXPECT_THROW(processor.setInputModel(model), MVException);
    EXPECT_EQ(processor.patternModelName(), "QVFramePatternDots");
    EXPECT_DOUBLE_EQ(processor.frameWidth(), 0);
    // Rendering still works with the kept name.
    processor.setBackgroundType(QVVavezidoBackground(QVVavezidoBackgroundPattern));
    EXPECT_NO_THROW(processor.process());
}

TEST_F(QVVavezidoProcessorTest, BadParametersAreRefusedAndNothingChanges) {
    EXPECT_THROW(QVVavezidoProcessor(nullptr, 1280), MVException);
    // A longer side of 0 would leave no canvas, so the constructor refuses it.
    EXPECT_THROW(QVVavezidoProcessor(flatTexture({8, 8}), 0), MVException);
    QVVavezidoProcessor processor(flatTexture({32, 24}), 128);
    const auto output = processor.output();
    EXPECT_THROW(processor.setAspectRatio(QVAspectRatio::enumWithValue(7)), MVException);
    // An enum value outside the ratio table can be made and boxed, so the refusal has to come from
    // the processor. Unlike the pattern name, a bad ratio set by key throws.
    const pf::Value stored = pf::Boxing<QVAspectRatio>::box(QVAspectRatio::enumWithValue(9));
    EXPECT_FALSE(processor.validateValueForKey(stored, "aspectRatio").ok());
    EXPECT_THROW((void)processor.setValueForKey(stored, "aspectRatio"), MVException);
    EXPECT_EQ(processor.aspectRatio(), QVAspectRatio(QVAspectRatio1x1));
    // The same pointer as before shows that the refused ratios did not remake the canvas.
    EXPECT_EQ(processor.output(), output);
    EXPECT_THROW(processor.setFrameWidth(1.5), MVException);
    EXPECT_THROW(processor.setFrameColor(MVVector3{0, 2, 0}), MVException);
    EXPECT_THROW(processor.setFrameOpacity(-1), MVException);
    EXPECT_DOUBLE_EQ(processor.frameWidth(), 0);
    // One null refuses the whole list, and the photo's quad from construction stays.
    EXPECT_THROW(processor.setObjects({nullptr}), MVException);
    EXPECT_EQ(processor.objects().size(), 1u);
}

TEST_F(QVVavezidoProcessorTest, DefaultsAndResetsFollowTheInputModel) {
    QVVavezidoProcessor processor(flatTexture({64, 48}), 128);
    EXPECT_EQ(processor.backgroundType(), QVVavezidoBackground(QVVavezidoBackgroundContent));
    EXPECT_EQ(processor.patternModelName(), "QVFramePatternSolid");
    EXPECT_EQ(processor.color(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(processor.outputSize(), (pf::Size{128, 128}));
    EXPECT_FALSE(QVVavezidoProcessor::isPassthroughForDefaultInputModel());
    processor.setPatternModelName("QVFramePatternDots");
    processor.setPatternRotations(3);
    // Resetting one key brings back its default from the input model.
    processor.resetPatternModelName();
    EXPECT_EQ(processor.patternModelName(), "QVFramePatternSolid");
    // Observers of "objects" see changes made through the handler, as gestures make them.
    int changes = 0;
    auto observation =
        processor.observe("objects", pf::ObservingOptions::None, [&](const pf::KeyValueChange& change) {
            // Notifications sent before a change are skipped, so one change is not counted twice.
            if (!change.isPrior) ++changes;
        });
    processor.vavezidoObjectsHandler()->removeAllObjects();
    // More than zero is enough, as the number of notifications for one removal is not part of what
    // is tested.
    EXPECT_GT(changes, 0);
    // A stored model round-trips.
    processor.resetDefaultObjectToAspectFit();
    processor.setFrameWidth(0.25);
    const pf::Dictionary saved = processor.inputModel();
    // The reset between saving and loading makes sure that the values checked at the end come from
    // the saved model.
    processor.resetInputModel();
    EXPECT_DOUBLE_EQ(processor.frameWidth(), 0);
    processor.setInputModel(saved);
    EXPECT_DOUBLE_EQ(processor.frameWidth(), 0.25);
    // The 64 × 48 photo fits the 128 canvas as 128 × 96, with (128 - 96) / 2 = 16 above it.
    EXPECT_EQ(quadBounds(processor.objects()[0]), pf::Rect::make(0, 16, 128, 96));
}

TEST_F(QVVavezidoProcessorTest, ValidatorAndHandlerSeeTheProcessorAsProviderUntilItGoes) {
    // Held by a shared pointer so that the test can end the processor's life while the validator
    // and handler live on.
    auto processor = std::make_shared<QVVavezidoProcessor>(flatTexture({40, 30}), 200);
    auto validator = QVFeatureContentTransformationValidator::make(processor->dimensionsProvider());
    ASSERT_TRUE(validator->boundingQuad());
    auto handler = processor->vavezidoObjectsHandler();
    ASSERT_TRUE(handler->defaultQuad());
    // Neither the validator nor the handler may keep the processor alive. Once it is gone, both
    // must answer with no quad instead of reaching into a destroyed object.
    processor.reset();
    EXPECT_FALSE(validator->boundingQuad());
    EXPECT_FALSE(handler->defaultQuad());
}

}  // namespace QVVavezidoProcessorTest_
}  // namespace
