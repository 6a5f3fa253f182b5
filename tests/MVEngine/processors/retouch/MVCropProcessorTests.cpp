/*
 * Runs a crop processor on small test images and compares what it draws, pixel for pixel, with the
 * same turns, flips and cuts done by OpenCV on the CPU. A typical test builds an input texture,
 * sets turns, flips and a region, calls process() and reads the output texture back as an image.
 * The setters change only the stored state, which cropRectangle() and transform() answer from at
 * once; the output picture follows at the next process(). The order of setter calls matters,
 * because a region is read in the output frame of the moment it is set. Later tests cover when the
 * output texture is reused, redrawn or replaced, and which input is refused.
 */
#include "MVEngine/processors/retouch/MVCropProcessor.h"

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// One step a user takes: quarter turns (clockwise for positive counts) or a mirror of the output
// as it stands.
struct Step {
    enum Kind { Turn, FlipHorizontal, FlipVertical } kind;
    // Read only for Turn; the two flip constants leave it at 0.
    int turns = 0;
};
// Negative counts turn anticlockwise. The count is passed on unreduced, so turn(5) really asks the
// processor for five more turns.
Step turn(int turns) {
    return {Step::Turn, turns};
}
const Step kFlipH{Step::FlipHorizontal};
const Step kFlipV{Step::FlipVertical};

// Steps are relative to the processor's present state: a turn is added to the current count and a
// flip toggles the current flag. A list can therefore be split in two and played before and after
// setting a region, and the same flip taken twice in a row cancels out.
void takeSteps(MVCropProcessor& processor, const std::vector<Step>& steps) {
    for (const Step& step : steps) switch (step.kind) {
            case Step::Turn:
                processor.setRotations(processor.rotations() + step.turns);
                break;
            case Step::FlipHorizontal:
                processor.setFlipHorizontal(!processor.flipHorizontal());
                break;
            case Step::FlipVertical:
                processor.setFlipVertical(!processor.flipVertical());
                break;
        }
}

// The same steps done by OpenCV on an image.
cv::Mat takenByOpenCV(const cv::Mat& image, const std::vector<Step>& steps) {
    // The copy is needed because cv::flip writes in place. A plain assignment would share the
    // pixels, and the flip would then mirror the caller's image too.
    cv::Mat result = image.clone();
    for (const Step& step : steps) switch (step.kind) {
            case Step::Turn:
                // In C++ the remainder keeps the sign of the count, so 4 is added before the
                // second remainder to land in 0 to 3: -1 gives -1, then 3, and so three clockwise
                // turns; 5 gives 1, then 5, then 1.
                for (int i = 0; i < ((step.turns % 4) + 4) % 4; ++i)
                    cv::rotate(result, result, cv::ROTATE_90_CLOCKWISE);
                break;
            case Step::FlipHorizontal:
                // Flip code 1 reverses the columns (left and right change places); code 0 below
                // reverses the rows.
                cv::flip(result, result, 1);
                break;
            case Step::FlipVertical:
                cv::flip(result, result, 0);
                break;
        }
    return result;
}

MVRect rectOf(const cv::Rect& r) {
    return {double(r.x), double(r.y), double(r.width), double(r.height)};
}

std::shared_ptr<MVTexture> inputTexture(const cv::Mat& image) {
    return MVMMTexture::makeWithImage(image);
}

// Adds nothing to GPUTest; TEST_P and the instantiation need a fixture type of this name to attach
// the tests to.
class MVCropProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVCropProcessorTest);

TEST_P(MVCropProcessorTest, AFreshProcessorCopiesTheInputWithOrWithoutCropping) {
    const cv::Mat image = photoLikeImage({40, 30}, 3);
    auto input = inputTexture(image);
    for (bool applyCrop : {false, true}) {
        SCOPED_TRACE(applyCrop ? "cropping" : "not cropping");
        MVCropProcessor processor(input);
        // The output texture is made by process(), so a new processor has none to read.
        EXPECT_FALSE(processor.outputTexture());
        processor.setApplyCrop(applyCrop);
        processor.process();
        EXPECT_TRUE(sameImages(processor.outputTexture()->image(), image));
        EXPECT_EQ(processor.outputTexture()->pixelFormat().value(), MVGLPixelFormatRGBA8Unorm);
        // With no region set, the crop rectangle is the whole 40 by 30 input, whether or not
        // cropping is on.
        EXPECT_EQ(processor.cropRectangle(), (MVRect{0, 0, 40, 30}));
        // The input's own sampling comes back after the nearest-neighbour copy.
        EXPECT_EQ(input->minFilterInterpolation(), MVTextureInterpolationLinear);
        EXPECT_EQ(input->magFilterInterpolation(), MVTextureInterpolationLinear);
    }
}

// Every case: steps, then a crop region set in the output frame of that moment, then more steps.
// OpenCV does the same on the image: the steps with cv::rotate and cv::flip, the region with a
// plain sub-matrix.
TEST_P(MVCropProcessorTest, TurnsFlipsAndCropsLikeOpenCVRotateAndFlipOfTheSameRegion) {
    // The sides differ on purpose to the checks: a quarter turn must give a 30 by 40 output, so a
    // missing turn shows in the size as well as in the pixels.
    const cv::Mat image = photoLikeImage({40, 30}, 5);
    auto input = inputTexture(image);
    struct Case {
        const char* name;
        std::vector<Step> before;
        // Must lie inside the frame left by the earlier steps, since cv::Mat throws on a
        // sub-matrix that reaches outside. After one turn that frame is 30 wide and 40 high.
        cv::Rect region;
        std::vector<Step> after;
    };
    const Case cases[] = {
        {"the whole image turned once", {turn(1)}, {0, 0, 30, 40}, {}},
        {"three turns back", {turn(-1)}, {0, 0, 30, 40}, {}},
        {"three turns forward", {turn(3)}, {0, 0, 30, 40}, {}},
        {"a half turn in two steps", {turn(1), turn(1)}, {0, 0, 40, 30}, {}},
        {"five turns", {turn(5)}, {0, 0, 30, 40}, {}},
        {"a region, unturned", {}, {7, 4, 20, 13}, {}},
        {"a region of the turned frame", {turn(1)}, {3, 9, 17, 22}, {}},
        {"a region of the mirrored frame", {kFlipH}, {5, 2, 30, 11}, {}},
        {"mirrored both ways", {kFlipH, kFlipV}, {1, 1, 12, 25}, {}},
        {"flip then turn", {kFlipH, turn(1)}, {2, 6, 25, 30}, {}},
        {"turn then flip", {turn(1), kFlipH}, {2, 6, 25, 30}, {}},
        {"turn, flip up, turn back", {turn(1), kFlipV, turn(-1)}, {4, 3, 33, 21}, {}},
        // The region stays on the same pixels while the output turns and mirrors afterwards.
        {"a region, then a turn", {}, {7, 4, 20, 13}, {turn(1)}},
        {"a region, then a flip", {}, {7, 4, 20, 13}, {kFlipH}},
        {"a turned region, then a turn back and a flip", {turn(1)}, {3, 9, 17, 22}, {turn(-1), kFlipV}},
        {"a region, then every step", {kFlipV}, {10, 0, 25, 30}, {turn(3), kFlipH, turn(2), kFlipV}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new processor per case, because the steps add to whatever turns and flips are already
        // there.
        MVCropProcessor processor(input);
        takeSteps(processor, c.before);
        // Has to stand between the two lists of steps: set any later, the same numbers would name
        // other pixels of the turned picture.
        ASSERT_TRUE(processor.setCropRectangle(rectOf(c.region)).ok());
        takeSteps(processor, c.after);
        // Turns the whole image, cuts the region, then sends only the cut piece through the later
        // steps.
        const cv::Mat expected = takenByOpenCV(takenByOpenCV(image, c.before)(c.region), c.after);

        processor.setApplyCrop(true);
        processor.process();
        EXPECT_TRUE(sameImages(processor.outputTexture()->image(), expected));

        // Not cropping shows the whole image turned and mirrored, and the crop rectangle names the
        // region's pixels in that picture.
        processor.setApplyCrop(false);
        processor.process();
        const cv::Mat whole = takenByOpenCV(image, c.before);
        EXPECT_TRUE(sameImages(processor.outputTexture()->image(), takenByOpenCV(whole, c.after)));
        // For the region {7, 4, 20, 13} followed by one turn, the turned picture is 30 by 40 and
        // the rectangle becomes x = 30 - 4 - 13 = 13, y = 7, 13 wide and 20 high.
        const MVRect crop = processor.cropRectangle();
        // A sub-matrix needs whole numbers. The comparisons that follow make sure rounding moved
        // no value by more than 1e-4, so it cannot hide a wrong rectangle.
        const cv::Rect cropped(cvRound(crop.x), cvRound(crop.y), cvRound(crop.width), cvRound(crop.height));
        EXPECT_NEAR(crop.x, cropped.x, 1e-4);
        EXPECT_NEAR(crop.y, cropped.y, 1e-4);
        EXPECT_NEAR(crop.width, cropped.width, 1e-4);
        EXPECT_NEAR(crop.height, cropped.height, 1e-4);
        EXPECT_TRUE(sameImages(processor.outputTexture()->image()(cropped), expected));
    }
}

TEST_P(MVCropProcessorTest, KeepsTurnCountsAndIgnoresRepeatedFlips) {
    MVCropProcessor processor(inputTexture(photoLikeImage({8, 6})));
    EXPECT_EQ(processor.transform(), glm::mat2(1.0f));
    processor.setRotations(4);
    // The getter returns the count as it was set, 4 and not 0, while the matrix depends only on
    // the remainder after whole turns.
    EXPECT_EQ(processor.rotations(), 4);
    EXPECT_EQ(processor.transform(), glm::mat2(1.0f)) << "four quarter turns are none";
    processor.setRotations(1);
    // glm takes the numbers column by column: x goes to (0, 1) and y to (-1, 0).
    EXPECT_EQ(processor.transform(), glm::mat2(0, 1, -1, 0)) << "(x, y) goes to (-y, x)";
    // The flip setters take a state, not a toggle, so setting the value already held must leave
    // the matrix alone.
    processor.setFlipHorizontal(false);
    processor.setFlipVertical(false);
    EXPECT_EQ(processor.transform(), glm::mat2(0, 1, -1, 0));
    processor.setFlipHorizontal(true);
    processor.setFlipHorizontal(true);
    // The mirror acts after the turn: (x, y) goes to (-y, x), then the sign of the first
    // coordinate changes, giving (y, x).
    EXPECT_EQ(processor.transform(), glm::mat2(0, 1, 1, 0)) << "mirrored once";
    // Both results fit a turn by the second count less the first: -1 - 3 = -4 quarter turns is the
    // identity, and -2 - 1 = -3 is three turns back.
    EXPECT_EQ(MVCropProcessor::rotateMatrix(glm::mat2(1.0f), 3, -1), glm::mat2(1.0f));
    EXPECT_EQ(MVCropProcessor::rotateMatrix(glm::mat2(1.0f), 1, -2),
              glm::mat2(0, -1, 1, 0) * glm::mat2(0, -1, 1, 0) * glm::mat2(0, -1, 1, 0));
}

TEST_P(MVCropProcessorTest, WithoutCroppingAStoredRegionOnlyAnswersTheCropRectangle) {
    const cv::Mat image = photoLikeImage({40, 30}, 7);
    MVCropProcessor processor(inputTexture(image));
    ASSERT_TRUE(processor.setCropRectangle({5, 6, 10, 12}).ok());
    // Cropping was not switched on, so the full image is expected although a region is stored.
    processor.process();
    EXPECT_TRUE(sameImages(processor.outputTexture()->image(), image));
    const MVRect crop = processor.cropRectangle();
    EXPECT_NEAR(crop.x, 5, 1e-4);
    EXPECT_NEAR(crop.y, 6, 1e-4);
    EXPECT_NEAR(crop.width, 10, 1e-4);
    EXPECT_NEAR(crop.height, 12, 1e-4);
    // In the frame of a quarter turn the same pixels lie at (30 - 6 - 12, 5), 12 wide and 10 high.
    processor.setRotations(1);
    // Answered straight from the new turn count, with no process() in between.
    const MVRect turned = processor.cropRectangle();
    EXPECT_NEAR(turned.x, 12, 1e-4);
    EXPECT_NEAR(turned.y, 5, 1e-4);
    EXPECT_NEAR(turned.width, 12, 1e-4);
    EXPECT_NEAR(turned.height, 10, 1e-4);
}

TEST_P(MVCropProcessorTest, SizesTheOutputByRoundedEdgesAndReusesItWhileTheSizeHolds) {
    MVCropProcessor processor(inputTexture(photoLikeImage({256, 16}, 9)));
    processor.setApplyCrop(true);
    // round(30.5) - round(10.5) = 31 - 11.
    ASSERT_TRUE(processor.setCropRectangle({10.5, 2, 20, 9.5}).ok());
    // The height follows the same rule: the bottom edge 2 + 9.5 = 11.5 rounds to 12, and 12 - 2 =
    // 10. The size is known before anything has been drawn.
    EXPECT_EQ(processor.sizeForOutputTexture(), cv::Size2d(20, 10));
    processor.process();
    auto output = processor.outputTexture();
    EXPECT_EQ(output->size(), cv::Size2d(20, 10));
    processor.process();
    // Compares the texture objects, not their pixels: the second pass must keep the same one.
    EXPECT_EQ(processor.outputTexture(), output);
    ASSERT_TRUE(processor.setCropRectangle({40, 3, 20, 10}).ok());
    processor.process();
    EXPECT_EQ(processor.outputTexture(), output) << "moved, not resized";
    // The stored 20 by 10 region is now 10 wide and 20 high, which the old texture does not fit.
    processor.setRotations(1);
    processor.process();
    EXPECT_NE(processor.outputTexture(), output);
    EXPECT_EQ(processor.outputTexture()->size(), cv::Size2d(10, 20));

    // A region without area has no output to draw into; what was there stays.
    output = processor.outputTexture();
    // The setter accepts this region; the edges 4 and 4.2 both round to 4, so the width is 0 and
    // it is process() that throws.
    ASSERT_TRUE(processor.setCropRectangle({4, 4, 0.2, 5}).ok());
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { processor.process(); }), "<= 0");
    EXPECT_EQ(processor.outputTexture(), output);
}

// Processing again with nothing changed leaves the output as it is; new input pixels, a turn, a
// new region or someone else's write into the output each draw it again.
TEST_P(MVCropProcessorTest, RedrawsOnlyWhenTheInputTheRegionOrTheOutputChanged) {
    const cv::Mat first = photoLikeImage({40, 30}, 21), second = photoLikeImage({40, 30}, 22);
    auto input = inputTexture(first);
    MVCropProcessor processor(input);
    processor.process();
    // Kept to tell whether a pass was drawn: a write to the output would change this ID even if
    // the pixels came out equal.
    const std::string drawn = processor.outputTexture()->generationID();
    processor.process();
    EXPECT_EQ(processor.outputTexture()->generationID(), drawn) << "nothing changed: no pass";

    // Loads into the same texture object, so the processor has to notice the new content without
    // any setter being called.
    input->load(second);
    processor.process();
    EXPECT_TRUE(sameImages(processor.outputTexture()->image(), second));

    processor.setRotations(2);
    processor.process();
    cv::Mat turned;
    cv::rotate(second, turned, cv::ROTATE_180);
    EXPECT_TRUE(sameImages(processor.outputTexture()->image(), turned));

    // Input, turns and region all stay the same here; the change to the output itself is the only
    // reason to draw again.
    processor.outputTexture()->clearWithColor(MVVector4{0, 0, 0, 0});
    processor.process();
    EXPECT_TRUE(sameImages(processor.outputTexture()->image(), turned)) << "the cleared output is drawn again";

    processor.setApplyCrop(true);
    ASSERT_TRUE(processor.setCropRectangle({4, 3, 20, 10}).ok());
    processor.process();
    EXPECT_TRUE(sameImages(processor.outputTexture()->image(), turned(cv::Rect(4, 3, 20, 10))));
    // One pixel to the right at an unchanged 20 by 10, so no new texture size can prompt the
    // redraw; the moved region alone must.
    ASSERT_TRUE(processor.setCropRectangle({5, 3, 20, 10}).ok());
    processor.process();
    EXPECT_TRUE(sameImages(processor.outputTexture()->image(), turned(cv::Rect(5, 3, 20, 10))))
        << "moved within the same output size";
}

TEST_P(MVCropProcessorTest, TheOutputTakesTheInputsPixelFormat) {
    cv::Mat grey;
    cv::cvtColor(photoLikeImage({24, 18}, 13), grey, cv::COLOR_RGBA2GRAY);
    MVCropProcessor processor(inputTexture(grey));
    processor.setRotations(1);
    // Set after the turn, so it is measured in the 18 by 24 turned frame, the same frame the
    // expected cut is taken from.
    ASSERT_TRUE(processor.setCropRectangle({2, 3, 10, 12}).ok());
    processor.setApplyCrop(true);
    processor.process();
    EXPECT_EQ(processor.outputTexture()->pixelFormat().value(), MVGLPixelFormatR8Unorm);
    cv::Mat turned;
    cv::rotate(grey, turned, cv::ROTATE_90_CLOCKWISE);
    EXPECT_TRUE(sameImages(processor.outputTexture()->image(), turned(cv::Rect(2, 3, 10, 12))));
}

// Regions that no texture can hold, or that are not numbers, are refused when set, so that
// process() keeps drawing the last good region instead of failing inside GL.
TEST_P(MVCropProcessorTest, RefusesRegionsNoTextureCanHoldOrThatAreNotNumbers) {
    const cv::Mat image = photoLikeImage({40, 30}, 17);
    MVCropProcessor processor(inputTexture(image));
    processor.setApplyCrop(true);
    ASSERT_TRUE(processor.setCropRectangle({5, 6, 10, 12}).ok());
    // Asked of the running GPU context, as the limit differs between devices.
    const double largest = context->maxTextureSize();
    const double nan = std::nan("");
    const MVRect refused[] = {
        {0, 0, largest + 1, 10}, {0, 0, 10, largest + 1}, {-largest, 0, 2 * largest, 10}, {nan, 0, 10, 10},
        {0, 0, nan, 10},         {0, 0, 10, INFINITY},    {0, -INFINITY, 10, 10},
    };
    for (const MVRect& region : refused) {
        SCOPED_TRACE(testing::Message() << region.x << ", " << region.y << ", " << region.width << ", "
                                        << region.height);
        EXPECT_FALSE(processor.setCropRectangle(region).ok());
        // Checked after each refusal, so a bad region that was stored is reported under its own
        // trace. EXPECT_NEAR also fails if a value has become NaN.
        const MVRect kept = processor.cropRectangle();
        EXPECT_NEAR(kept.x, 5, 1e-4);
        EXPECT_NEAR(kept.y, 6, 1e-4);
        EXPECT_NEAR(kept.width, 10, 1e-4);
        EXPECT_NEAR(kept.height, 12, 1e-4);
    }
    processor.process();
    EXPECT_TRUE(sameImages(processor.outputTexture()->image(), image(cv::Rect(5, 6, 10, 12))));
    // The largest side itself is still a texture.
    EXPECT_TRUE(processor.setCropRectangle({0, 0, largest, 10}).ok());
}

TEST_P(MVCropProcessorTest, RefusesAMissingInput) {
    // The processor is built inside the lambda because the constructor itself throws.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVCropProcessor processor(nullptr); }), "input");
}

}  // namespace
