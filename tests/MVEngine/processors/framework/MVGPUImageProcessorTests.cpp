/*
 * Runs GPU processors on small textures and checks both the pixels they leave and the calls they
 * make on the way. A processor gets a drawer and a strategy: the strategy says whether another
 * pass follows and where it goes, and the drawer carries it out. Recording wrappers around both
 * write into one shared log, so the interleaving of their calls can be compared as a list of
 * strings. The second half gives a processor the same texture as input and output and compares the
 * outcome with a run into a separate texture.
 */
#include "MVEngine/processors/framework/MVGPUImageProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/framework/MVOneShotProcessingStrategy.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// Logs its preprocessing into the same log as the strategy and the drawer.
class LoggingProcessor : public MVGPUImageProcessor {
public:
    LoggingProcessor(std::shared_ptr<MVTextureDrawer> drawer, std::shared_ptr<MVProcessingStrategy> strategy,
                     std::vector<std::string>* log)
        : MVGPUImageProcessor(std::move(drawer), std::move(strategy)), log_(log) {}
    void preprocess() override { log_->push_back("preprocess"); }

private:
    // Borrowed, so the log must outlive the processor. The drawer and the strategy need the same
    // pointer, or the order between their entries is lost.
    std::vector<std::string>* log_;
};

// Answers NO at once.
class EmptyStrategy : public MVProcessingStrategy {
public:
    void processingWillBegin() override {}
    // The answer is NO from the first question on, so a run ends before iterationStarted() is
    // asked and its null placement is not used.
    bool hasMoreIterations() override { return false; }
    std::shared_ptr<MVNextIterationPlacement> iterationStarted() override { return nullptr; }
    void iterationEnded() override {}
};

class MVGPUImageProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVGPUImageProcessorTest);

TEST_P(MVGPUImageProcessorTest, RunsTheStrategysPassesAfterPreprocessing) {
    // Input and output have the same size, so each target pixel takes exactly one source pixel and
    // the result can be compared without a tolerance.
    cv::Mat image = randomImage(CV_8UC4, {6, 4}, 3);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({6, 4});
    std::vector<std::string> log;
    // The wrapper passes the draw on to the real drawer as well as noting it; the pixel comparison
    // below depends on that.
    auto drawer = std::make_shared<RecordingDrawer>(MVRectDrawer::drawerWithSourceTexture(input),
                                                    std::vector<std::string>{}, &log);
    auto strategy =
        std::make_shared<RecordingStrategy>(std::make_shared<MVOneShotProcessingStrategy>(input, output), &log);
    auto processor = std::make_shared<LoggingProcessor>(drawer, strategy, &log);

    processor->process();
    // One pass means two questions: hasMoreIterations() says YES before the pass and NO after it.
    // The draw has to fall between iterationStarted and iterationEnded, where the placement of the
    // pass is in force.
    const std::vector<std::string> onePass = {
        "preprocess", "processingWillBegin", "hasMoreIterations YES", "iterationStarted",
        "draw",       "iterationEnded",      "hasMoreIterations NO"};
    EXPECT_EQ(log, onePass);
    EXPECT_TRUE(sameImages(output->image(), image));
    // This has to be an ASSERT, because the lines after it index the first recorded draw.
    ASSERT_EQ(drawer->draws().size(), 1u);
    EXPECT_EQ(drawer->draws()[0].source, input);
    EXPECT_EQ(drawer->draws()[0].target, output);

    // Each call is a complete run of its own.
    log.clear();
    // The one-shot strategy ended the previous run on NO. It must offer its pass again here,
    // otherwise the log would stop after the first hasMoreIterations.
    processor->process();
    EXPECT_EQ(log, onePass);

    // A strategy without passes still lets the processor preprocess, and nothing is drawn.
    log.clear();
    // The drawer is the one from above and still writes to this log, so an unwanted draw would
    // appear as an extra "draw" entry.
    auto idle = std::make_shared<LoggingProcessor>(
        drawer, std::make_shared<RecordingStrategy>(std::make_shared<EmptyStrategy>(), &log), &log);
    idle->process();
    EXPECT_EQ(log, (std::vector<std::string>{"preprocess", "processingWillBegin", "hasMoreIterations NO"}));
}

TEST_P(MVGPUImageProcessorTest, DrawsTheWholeSourceOntoTheWholeTarget) {
    cv::Mat image = randomImage(CV_8UC4, {5, 3}, 4);
    auto input = MVMMTexture::makeWithImage(image);
    // Doubling 5x3 to 10x6 with nearest sampling turns each source pixel into a 2x2 block: target
    // column 3 has its centre at 3.5, which is 1.75 in the source, so it takes column 1. Linear
    // sampling would blend neighbours and no longer match INTER_NEAREST.
    setNearest(input);
    auto output = rgbaTexture({10, 6});
    auto drawer = std::make_shared<RecordingDrawer>(MVRectDrawer::drawerWithSourceTexture(input));
    MVGPUImageProcessor processor(drawer, std::make_shared<MVOneShotProcessingStrategy>(input, output));
    processor.process();
    ASSERT_EQ(drawer->draws().size(), 1u);
    // Both rectangles are in pixels of their own texture, not in a shared or normalised range.
    EXPECT_EQ(drawer->draws()[0].targetRect, cv::Rect2d(0, 0, 10, 6));
    EXPECT_EQ(drawer->draws()[0].sourceRect, cv::Rect2d(0, 0, 5, 3));
    cv::Mat stretched;
    cv::resize(image, stretched, {10, 6}, 0, 0, cv::INTER_NEAREST);
    EXPECT_TRUE(sameImages(output->image(), stretched));
}

TEST_P(MVGPUImageProcessorTest, UniformsAndAuxiliaryTexturesGoToTheDrawer) {
    auto input = rgbaTexture({2, 2});
    auto drawer = MVRectDrawer::drawerWithSourceTexture(input);
    MVGPUImageProcessor processor(drawer, std::make_shared<MVOneShotProcessingStrategy>(input, rgbaTexture({2, 2})));

    // This puts 3 on the diagonal and 0 elsewhere, so the value read back cannot be mistaken for
    // an identity matrix.
    glm::mat4 modelview(3.0f);
    processor.setObjectForKeyedSubscript(valueWithGLKMatrix4(modelview), "modelview");
    // The value is read from the drawer and then through the processor, which shows that the
    // subscript setter reaches the drawer's uniforms.
    EXPECT_EQ(GLKMatrix4Value(drawer->uniformForName("modelview")), modelview);
    EXPECT_EQ(GLKMatrix4Value(processor.objectForKeyedSubscript("modelview")), modelview);
    std::string reason = reasonOf<MVInternalInconsistencyException>(
        [&] { processor.setObjectForKeyedSubscript(pf::Value(1.0), "gamma"); });
    EXPECT_CONTAINS(reason, "Given name 'gamma' is not a valid uniform in this program");
    reason = reasonOf<MVInternalInconsistencyException>(
        [&] { processor.setObjectForKeyedSubscript(pf::Value(1.0), "position"); });
    EXPECT_CONTAINS(reason, "Uniform name cannot be position or texcoord");

    // The dictionary is updated before the drawer refuses a name that its program lacks.
    auto extra = rgbaTexture({1, 1});
    reason = reasonOf<MVInternalInconsistencyException>([&] { processor.setAuxiliaryTexture(extra, "maskTexture"); });
    EXPECT_CONTAINS(reason, "Given uniform 'maskTexture' is not one of the program's uniforms");
    // The entry is there although the call before it raised. A caller that catches the exception
    // therefore still finds the refused name in the dictionary.
    EXPECT_EQ(processor.auxiliaryTextures().at("maskTexture"), extra);
    // A nil texture fails in the drawer.
    EXPECT_THROW(processor.setAuxiliaryTexture(nullptr, "sourceTexture"), MVInvalidArgumentException);

    EXPECT_EQ(MVGPUImageProcessor::programFactory(), MVGPUImageProcessor::programFactory());
    // Each construction leaves out one argument and gives a usable other one, so the exception can
    // be put down to the null alone.
    EXPECT_THROW(MVGPUImageProcessor(nullptr, std::make_shared<EmptyStrategy>()), MVInvalidArgumentException);
    EXPECT_THROW(MVGPUImageProcessor(drawer, nullptr), MVInvalidArgumentException);
}

}  // namespace

#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVEngine/processors/masks/MVArithmeticProcessor.h"
#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"

namespace {

using Textures = std::vector<std::shared_ptr<MVTexture>>;

// A processor built on `input`, drawing into `output`, and how to run it.
struct InPlaceCase {
    const char* name;
    // Called twice per case, first with two different textures and then with one texture in both
    // places, so it has to build a new processor on each call.
    std::function<std::shared_ptr<MVGPUImageProcessor>(const std::shared_ptr<MVTexture>& input,
                                                       const std::shared_ptr<MVTexture>& output)>
        make;
};

class MVGPUImageProcessorInPlaceTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVGPUImageProcessorInPlaceTest);

// Drawing into the texture a pass samples gives whatever the GPU makes of the feedback; every
// processor must give in place exactly what it gives into a texture of its own.
TEST_P(MVGPUImageProcessorInPlaceTest, ProcessingInPlaceGivesWhatProcessingElsewhereGives) {
    // The second texture and the mask have the size of the input and serve every case, which works
    // because they are only read.
    const cv::Size size(48, 40);
    const cv::Mat image = photoLikeImage(size, 21);
    auto second = MVMMTexture::makeWithImage(photoLikeImage(size, 22));
    auto mask = MVMMTexture::makeWithImage(randomImage(CV_8UC1, size, 23));
    // The cases differ in how reading and writing overlap. "arithmetic with itself" has one
    // texture as both operands and, in place, as the target too. The last mixer's front quad spans
    // x from 20 to 60 on a 48 pixel wide target, so it is shifted against its source and runs past
    // the right edge.
    const InPlaceCase cases[] = {
        {"bilateral filter, three iterations",
         [](const auto& input, const auto& output) {
             auto filter = std::make_shared<MVBilateralFilterProcessor>(input, Textures{output});
             filter->setRangeSigma(0.1f);
             filter->setIterationsPerOutput({3});
             return filter;
         }},
        {"arithmetic",
         [&](const auto& input, const auto& output) {
             auto arithmetic = std::make_shared<MVArithmeticProcessor>(input, second, output);
             arithmetic->setOperation(MVArithmeticOperationAbsoluteDifference);
             return arithmetic;
         }},
        {"arithmetic with itself",
         [](const auto& input, const auto& output) {
             auto arithmetic = std::make_shared<MVArithmeticProcessor>(input, input, output);
             arithmetic->setOperation(MVArithmeticOperationMultiply);
             return arithmetic;
         }},
        {"colour conversion",
         [](const auto& input, const auto& output) {
             auto conversion = std::make_shared<MVColorConversionProcessor>(input, output);
             conversion->setMode(MVColorConversionModeRGBToHSV);
             return conversion;
         }},
        {"rect copy",
         [](const auto& input, const auto& output) {
             auto copy = std::make_shared<MVRectCopyProcessor>(input, output);
             copy->setInputRect(MVRotatedRect::rect(pf::Rect::make(8, 4, 24, 24)));
             return copy;
         }},
        {"mask overlay",
         [&](const auto& input, const auto& output) {
             return std::make_shared<MVMaskOverlayProcessor>(input, mask, output);
         }},
        {"mixer over its back",
         [&](const auto& input, const auto& output) {
             auto mixer = std::make_shared<MVQuadMixerProcessor>(input, second, mask, output, MVMixerMaskModeBack);
             mixer->setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(4, 2, 40, 30)));
             mixer->setBlendMode(MVBlendModeSoftLight);
             return mixer;
         }},
        {"mixer of a front that is the output",
         [&](const auto& input, const auto& output) {
             auto mixer = std::make_shared<MVQuadMixerProcessor>(second, input, mask, output, MVMixerMaskModeBack);
             mixer->setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(20, 2, 40, 30)));
             return mixer;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run loads its own copy of the image, since the in-place run overwrites its input.
        auto apartInput = MVMMTexture::makeWithImage(image);
        auto apart = rgbaTexture(size);
        // Drawn into a texture filled with a colour the result never has, so that a pass that
        // misses pixels shows.
        apart->clearWithColor(MVVector4{1, 0, 1, 1});
        c.make(apartInput, apart)->process();
        auto inPlace = MVMMTexture::makeWithImage(image);
        auto processor = c.make(inPlace, inPlace);
        // Twice: working copies are kept between runs and must be refreshed.
        processor->process();
        const cv::Mat once = inPlace->image();
        // The first run replaced the input with its result. Loading the image again gives the
        // second run the same start, so a working copy left over from earlier would show as a
        // difference.
        inPlace->load(image);
        processor->process();
        // In place against apart may differ by 1, but two in-place runs must agree exactly.
        const Difference d = difference(inPlace->image(), apart->image());
        EXPECT_LE(d.max, 1) << d;
        EXPECT_TRUE(sameImages(once, inPlace->image()));
        // The processor's own texture bindings are as they were.
        for (const auto& [name, texture] : processor->auxiliaryTextures())
            EXPECT_TRUE(texture == inPlace || texture == second || texture == mask) << name;
    }
}

TEST_P(MVGPUImageProcessorInPlaceTest, APartialUpdateInPlaceCopiesAndRedrawsOnlyItsRectangle) {
    const cv::Size size(64, 48);
    const cv::Mat image = photoLikeImage(size, 31);
    auto front = MVMMTexture::makeWithImage(photoLikeImage(size, 32));
    auto mask = MVMMTexture::makeWithImage(randomImage(CV_8UC1, size, 33));
    const cv::Rect2d rect(10, 7, 20, 13);
    // The front quad covers the whole target, so it is the rectangle given to processInRect() that
    // limits what is drawn.
    auto run = [&](const std::shared_ptr<MVTexture>& back, const std::shared_ptr<MVTexture>& output) {
        MVQuadMixerProcessor mixer(back, front, mask, output, MVMixerMaskModeBack);
        mixer.setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, size.width, size.height)));
        mixer.setBlendMode(MVBlendModeMultiply);
        mixer.processInRect(rect);
    };
    // The separate output starts as a copy of the back. Pixels outside the rectangle are not
    // drawn, so they must already match for the whole images to be comparable.
    auto apart = MVMMTexture::makeWithImage(image);
    run(MVMMTexture::makeWithImage(image), apart);
    auto inPlace = MVMMTexture::makeWithImage(image);
    run(inPlace, inPlace);
    EXPECT_LE(difference(inPlace->image(), apart->image()).max, 1);
    // Outside the rectangle nothing changed; inside, the mix happened.
    const cv::Rect inside(10, 7, 20, 13);
    // Copies of a cv::Mat share their pixels. Without clone() the blanking below would write into
    // `image`, which the last check still reads.
    cv::Mat outside = inPlace->image().clone(), original = image.clone();
    outside(inside).setTo(0);
    original(inside).setTo(0);
    EXPECT_TRUE(sameImages(outside, original));
    // Without this lower bound, a run that drew nothing would pass the checks above.
    EXPECT_GT(difference(inPlace->image()(inside), image(inside)).max, 10);
}

}  // namespace
