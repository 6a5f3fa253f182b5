/*
 * Drives iterative processors with a shader that adds one to the colour channels per pass, so the
 * pixels of an output count the passes behind it. Tracing subclasses hook the start of a pass and
 * record which textures the strategy chose, so the tests check the route through input, outputs
 * and intermediate as well as the pixels. OpenCV helpers compute the same sums and shifts on the
 * CPU. The last tests cover refused arguments and the call order a strategy demands.
 */
#include "MVEngine/processors/framework/MVIterativeImageProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/framework/MVIterativeProcessingStrategy.h"
#include "MVEngine/processors/framework/MVSeparableImageProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// Every pass adds one step of 8-bit colour (alpha left alone), so an output shows how many passes
// led to it.
const char* kIncrementFsh =
    "precision highp float;\n"
    "uniform sampler2D sourceTexture;\n"
    "varying highp vec2 vTexcoord;\n"
    "void main() {\n"
    "    vec4 colour = texture2D(sourceTexture, vTexcoord);\n"
    "    gl_FragColor = vec4(colour.rgb + 1.0 / 255.0, colour.a);\n"
    "}\n";

// Reads one texel further along "texelOffset": every separable pass shifts the image by a pixel
// (towards the origin, the edge repeated) besides adding its step.
const char* kShiftVsh =
    "attribute vec4 position;\n"
    "attribute vec2 texcoord;\n"
    "uniform mat4 modelview;\n"
    "uniform mat4 projection;\n"
    "uniform mat3 texture;\n"
    "uniform highp vec2 texelOffset;\n"
    "varying highp vec2 vTexcoord;\n"
    "void main() {\n"
    "    vTexcoord = (texture * vec3(texcoord, 1.0)).xy + texelOffset;\n"
    "    gl_Position = projection * modelview * position;\n"
    "}\n";

// One pass as the strategy placed it.
struct Pass {
    std::uint64_t iteration;
    std::shared_ptr<MVTexture> source;
    std::shared_ptr<MVTexture> target;
    MVVector2 texelOffset;
};

// Adds recording to either processor and inherits its constructors, so a test builds it just like
// the base.
template <class Base>
class Tracing : public Base {
public:
    using Base::Base;
    void iterationStarted(std::uint64_t iteration) override {
        // The base goes first, so that the record shows the textures and offset in force for the
        // pass about to be drawn.
        Base::iterationStarted(iteration);
        const auto& strategy = this->iterativeStrategy();
        MVVector2 offset{};
        // Decided at compile time: the plain processor's program has no such uniform, so for it
        // the read is dropped and the offset stays zero.
        if constexpr (std::is_same_v<Base, MVSeparableImageProcessor>)
            offset = MVVector2Value(this->objectForKeyedSubscript("texelOffset"));
        passes.push_back({iteration, strategy->sourceTexture(), strategy->targetTexture(), offset});
    }
    // Not cleared between runs, so two process() calls of one pass leave 2 entries.
    std::vector<Pass> passes;
};
using TracingIterative = Tracing<MVIterativeImageProcessor>;
using TracingSeparable = Tracing<MVSeparableImageProcessor>;

// Colours low enough to take a few dozen steps without saturating.
cv::Mat stepImage(cv::Size size, unsigned seed) {
    cv::Mat image = randomImage(CV_8UC4, size, seed);
    cv::Mat halved;
    // The factor is three quarters: 255 becomes 191, which leaves room for 64 steps, and the
    // longest run here takes 30.
    image.convertTo(halved, CV_8UC4, 0.75);
    cv::Mat channels[4];
    cv::split(halved, channels);
    // The scaling lowered alpha too; it goes back to opaque, and the shader passes it through
    // unchanged.
    channels[3].setTo(255);
    cv::merge(channels, 4, halved);
    return halved;
}

cv::Mat plusSteps(const cv::Mat& image, int steps) {
    cv::Mat stepped;
    cv::add(image, cv::Scalar(steps, steps, steps, 0), stepped);
    return stepped;
}

// What `iterations` separable shift iterations make of an image of the outputs' size.
cv::Mat shiftedSteps(const cv::Mat& image, int iterations) {
    // An iteration is one pass along x and one along y, so n iterations move the image by n pixels
    // on both axes and add 2n steps.
    cv::Mat shifted;
    cv::Mat border;
    // Extending the right and bottom edges by n pixels and cutting at (n, n) imitates reads past
    // the edge. For a 12 × 10 image and n = 15 the bordered image is 27 × 25, and the cut holds
    // nothing but copies of the corner pixel.
    cv::copyMakeBorder(image, border, 0, iterations, 0, iterations, cv::BORDER_REPLICATE);
    border(cv::Rect(iterations, iterations, image.cols, image.rows)).copyTo(shifted);
    return plusSteps(shifted, 2 * iterations);
}

class MVIterativeImageProcessorTest : public GPUTest {
protected:
    std::vector<std::shared_ptr<MVTexture>> outputs(std::size_t count, cv::Size size) {
        std::vector<std::shared_ptr<MVTexture>> textures;
        for (std::size_t i = 0; i < count; ++i) textures.push_back(rgbaTexture(size));
        return textures;
    }
};
INSTANTIATE_GPU_TEST(MVIterativeImageProcessorTest);

// Counts are totals from the start of the run, not increments: {2, 5, 5, 6} takes 6 passes, and
// its outputs hold the image plus 2, 5, 5 and 6 steps.
TEST_P(MVIterativeImageProcessorTest, OutputsTakeTheResultAfterTheirCounts) {
    cv::Mat image = stepImage({9, 7}, 1);
    auto input = MVMMTexture::makeWithImage(image);
    // Within the usual rule and beyond it: odd counts far above the previous one.
    const std::vector<std::vector<std::size_t>> cases = {{1},       {1, 1, 1},    {2},     {3},    {5},
                                                         {1, 2, 3}, {2, 5, 5, 6}, {1, 15}, {4, 9}, {3, 4, 8}};
    for (const auto& counts : cases) {
        auto textures = outputs(counts.size(), {9, 7});
        auto processor =
            std::make_shared<TracingIterative>(MVPassthroughShaderVsh::source(), kIncrementFsh, input, textures);
        processor->setIterationsPerOutput(counts);
        EXPECT_EQ(processor->iterationsPerOutput(), counts);
        processor->process();
        std::string name = ::testing::PrintToString(counts);
        // Has to be fatal, because front() and the index below would run off a shorter list.
        ASSERT_EQ(processor->passes.size(), counts.back()) << name;
        for (std::size_t k = 0; k < counts.size(); ++k)
            EXPECT_TRUE(sameImages(textures[k]->image(), plusSteps(image, static_cast<int>(counts[k]))))
                << name << " output " << k;
        // Sampling a texture while drawing into it is undefined in OpenGL, so no pass may have one
        // texture on both ends.
        for (const Pass& pass : processor->passes)
            EXPECT_NE(pass.source, pass.target) << name << " pass " << pass.iteration;
        // The pass completing an output draws into it, and the first pass reads the input.
        EXPECT_EQ(processor->passes.front().source, input);
        // Passes are indexed from zero, so the first output is complete at counts[0] - 1; for {3,
        // 4, 8} that is index 2.
        EXPECT_EQ(processor->passes[counts[0] - 1].target, textures[0]) << name;
    }
}

// Without explicit counts an output is due after one pass, so three outputs cost a single draw
// into the first, and the other two receive the same pixels without a pass of their own.
TEST_P(MVIterativeImageProcessorTest, OnePassStraightIntoTheOutputAndCopiesForEqualCounts) {
    cv::Mat image = stepImage({8, 8}, 2);
    auto input = MVMMTexture::makeWithImage(image);
    auto textures = outputs(3, {8, 8});
    auto processor =
        std::make_shared<TracingIterative>(MVPassthroughShaderVsh::source(), kIncrementFsh, input, textures);
    EXPECT_EQ(processor->iterationsPerOutput(), (std::vector<std::size_t>{1, 1, 1}));
    processor->process();
    ASSERT_EQ(processor->passes.size(), 1u);
    EXPECT_EQ(processor->passes[0].source, input);
    EXPECT_EQ(processor->passes[0].target, textures[0]);
    for (const auto& output : textures) EXPECT_TRUE(sameImages(output->image(), plusSteps(image, 1)));
    EXPECT_FALSE(processor->iterativeStrategy()->intermediateTexture());

    // A second run reads the input as it is then.
    cv::Mat changed = stepImage({8, 8}, 3);
    // The pixels change while the processor keeps the same texture object, so a result cached from
    // the first run would fail here.
    input->load(changed);
    processor->process();
    EXPECT_EQ(processor->passes.size(), 2u);
    for (const auto& output : textures) EXPECT_TRUE(sameImages(output->image(), plusSteps(changed, 1)));
}

// The hardest count is 1, where the direct route from input to output would read and write one
// texture. The pass needs a different texture on one side, and the result must still end up in the
// shared one.
TEST_P(MVIterativeImageProcessorTest, AnOutputThatIsAlsoTheInputIsNeverDrawnWhileRead) {
    for (std::size_t count : {1u, 2u, 3u}) {
        cv::Mat image = stepImage({6, 5}, 4);
        auto texture = MVMMTexture::makeWithImage(image);
        auto processor = std::make_shared<TracingIterative>(MVPassthroughShaderVsh::source(), kIncrementFsh, texture,
                                                            std::vector<std::shared_ptr<MVTexture>>{texture});
        processor->setIterationsPerOutput({count});
        processor->process();
        EXPECT_TRUE(sameImages(texture->image(), plusSteps(image, static_cast<int>(count)))) << count;
        for (const Pass& pass : processor->passes) EXPECT_NE(pass.source, pass.target) << count;
    }
}

TEST_P(MVIterativeImageProcessorTest, SeparablePassesStepAlongXThenY) {
    cv::Mat image = stepImage({12, 10}, 5);
    auto input = MVMMTexture::makeWithImage(image);
    auto single = outputs(1, {12, 10});
    auto processor = std::make_shared<TracingSeparable>(kShiftVsh, kIncrementFsh, input, single);
    EXPECT_EQ(processor->iterationsPerOutput(), (std::vector<std::size_t>{1}));
    // The processor counts iterations and its strategy counts passes, two to an iteration.
    EXPECT_EQ(processor->iterativeStrategy()->iterationsPerOutput(), (std::vector<std::size_t>{2}));
    processor->process();
    ASSERT_EQ(processor->passes.size(), 2u);
    const auto& intermediate = processor->iterativeStrategy()->intermediateTexture();
    EXPECT_EQ(processor->passes[0].source, input);
    EXPECT_EQ(processor->passes[0].target, intermediate);
    // One texel in texture coordinates is 1 / width along x and 1 / height along y, here 1/12 and
    // then 1/10.
    EXPECT_EQ(processor->passes[0].texelOffset, (MVVector2{1.0f / 12, 0}));
    EXPECT_EQ(processor->passes[1].source, intermediate);
    EXPECT_EQ(processor->passes[1].target, single[0]);
    EXPECT_EQ(processor->passes[1].texelOffset, (MVVector2{0, 1.0f / 10}));
    EXPECT_TRUE(sameImages(single[0]->image(), shiftedSteps(image, 1)));

    // One and fifteen iterations in one run of thirty passes.
    auto pair = outputs(2, {12, 10});
    processor = std::make_shared<TracingSeparable>(kShiftVsh, kIncrementFsh, input, pair);
    processor->setIterationsPerOutput({1, 15});
    EXPECT_EQ(processor->iterationsPerOutput(), (std::vector<std::size_t>{1, 15}));
    processor->process();
    ASSERT_EQ(processor->passes.size(), 30u);
    EXPECT_EQ(processor->passes[1].target, pair[0]);
    // The run goes on from the finished output instead of starting over from the input. From here
    // on pair[0] may be read but not drawn into, since it already holds its result.
    EXPECT_EQ(processor->passes[2].source, pair[0]);
    EXPECT_EQ(processor->passes[2].target, processor->iterativeStrategy()->intermediateTexture());
    EXPECT_EQ(processor->passes[2].texelOffset, (MVVector2{1.0f / 12, 0}));
    EXPECT_EQ(processor->passes[29].target, pair[1]);
    EXPECT_TRUE(sameImages(pair[0]->image(), shiftedSteps(image, 1)));
    EXPECT_TRUE(sameImages(pair[1]->image(), shiftedSteps(image, 15)));
}

TEST_P(MVIterativeImageProcessorTest, RefusesBadCountsAndUnlikeOutputs) {
    auto input = rgbaTexture({4, 4});
    auto pair = outputs(2, {4, 4});
    auto processor =
        std::make_shared<MVIterativeImageProcessor>(MVPassthroughShaderVsh::source(), kIncrementFsh, input, pair);
    // Valid counts are set first, so that the loop can show a refused call leaving them in place.
    processor->setIterationsPerOutput({2, 4});
    const std::vector<std::pair<std::vector<std::size_t>, std::string>> refused = {
        {{2, 1}, "Iterations list must be weakly monotonically increasing"},
        {{0, 1}, "Number of iterations cannot be zero"},
        {{1}, "Number of iterations elements must be equal to the number of outputs"},
        {{1, 2, 3}, "Number of iterations elements must be equal to the number of outputs"}};
    for (const auto& [counts, message] : refused) {
        // C++17 does not let a lambda capture a structured binding by a plain [&], hence the named
        // reference.
        std::string reason = reasonOf<MVInvalidArgumentException>([&, &counts = counts] { processor->setIterationsPerOutput(counts); });
        EXPECT_CONTAINS(reason, message);
        EXPECT_EQ(processor->iterationsPerOutput(), (std::vector<std::size_t>{2, 4}));
    }

    // Same size as pair[0] but with a single 8-bit channel, so the format is what gets refused.
    auto half = MVTexture::textureWithSize({4, 4}, MVGLPixelFormat(MVGLPixelFormatR8Unorm), true);
    std::string reason = reasonOf<MVInvalidArgumentException>([&] {
        MVIterativeImageProcessor(MVPassthroughShaderVsh::source(), kIncrementFsh, input, {pair[0], half});
    });
    EXPECT_CONTAINS(reason, "Output textures doesn't have the same precision or number of channels");
    EXPECT_THROW(MVIterativeImageProcessor(MVPassthroughShaderVsh::source(), kIncrementFsh, input, {}),
                 MVInvalidArgumentException);
    EXPECT_THROW(MVIterativeImageProcessor(MVPassthroughShaderVsh::source(), kIncrementFsh, nullptr, pair),
                 MVInvalidArgumentException);
    // The passthrough vertex shader has no texel offset, which separable passes need for their
    // direction, so the program is refused at construction.
    reason = reasonOf<MVInvalidArgumentException>(
        [&] { MVSeparableImageProcessor(MVPassthroughShaderVsh::source(), kIncrementFsh, input, pair); });
    EXPECT_CONTAINS(reason, "Program must contain the uniform 'texelOffset'");

    // Outputs due together must have one size: the later one is a copy.
    auto unequal = std::make_shared<MVIterativeImageProcessor>(MVPassthroughShaderVsh::source(), kIncrementFsh, input,
                                                               std::vector{pair[0], rgbaTexture({3, 4})});
    // The constructor accepts the 4 × 4 and 3 × 4 pair. The default counts of 1 and 1 make both
    // due after the same pass, and the mismatch surfaces when process() runs.
    EXPECT_THROW(unequal->process(), MVInvalidArgumentException);
}

TEST_P(MVIterativeImageProcessorTest, TheStrategyChecksItsStateAndOutlivesItsProcessor) {
    auto input = rgbaTexture({4, 4});
    auto output = rgbaTexture({4, 4});
    auto strategy = std::make_shared<MVIterativeProcessingStrategy>(input, std::vector{output});
    // The strategy is driven by hand in the order it requires: begin, then a start and an end per
    // pass. One output with the default count of 1 allows a single such pair.
    strategy->processingWillBegin();
    strategy->iterationStarted();
    strategy->iterationEnded();
    EXPECT_FALSE(strategy->hasMoreIterations());
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] { strategy->iterationStarted(); }),
                    "Tried to start iteration while no iterations are left");
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] { strategy->iterationEnded(); }),
                    "Tried to end iteration while no iterations are left");

    std::shared_ptr<MVIterativeProcessingStrategy> kept;
    {
        auto processor = std::make_shared<TracingIterative>(MVPassthroughShaderVsh::source(), kIncrementFsh, input,
                                                            std::vector{output});
        kept = processor->iterativeStrategy();
        EXPECT_TRUE(kept->iterationStartedBlock());
    }
    // The block went in with the processor and has to go with it, or iterationStarted() below
    // would call into a destroyed object.
    EXPECT_FALSE(kept->iterationStartedBlock());
    kept->processingWillBegin();
    EXPECT_NO_THROW(kept->iterationStarted());
}

}  // namespace
