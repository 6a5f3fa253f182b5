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
    std::vector<std::string>* log_;
};

// Answers NO at once.
class EmptyStrategy : public MVProcessingStrategy {
public:
    void processingWillBegin() override {}
    bool hasMoreIterations() override { return false; }
    std::shared_ptr<MVNextIterationPlacement> iterationStarted() override { return nullptr; }
    void iterationEnded() override {}
};

class MVGPUImageProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVGPUImageProcessorTest);

TEST_P(MVGPUImageProcessorTest, RunsTheStrategysPassesAfterPreprocessing) {
    cv::Mat image = randomImage(CV_8UC4, {6, 4}, 3);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({6, 4});
    std::vector<std::string> log;
    auto drawer = std::make_shared<RecordingDrawer>(MVRectDrawer::drawerWithSourceTexture(input),
                                                    std::vector<std::string>{}, &log);
    auto strategy =
        std::make_shared<RecordingStrategy>(std::make_shared<MVOneShotProcessingStrategy>(input, output), &log);
    auto processor = std::make_shared<LoggingProcessor>(drawer, strategy, &log);

    processor->process();
    const std::vector<std::string> onePass = {
        "preprocess", "processingWillBegin", "hasMoreIterations YES", "iterationStarted",
        "draw",       "iterationEnded",      "hasMoreIterations NO"};
    EXPECT_EQ(log, onePass);
    EXPECT_TRUE(sameImages(output->image(), image));
    ASSERT_EQ(drawer->draws().size(), 1u);
    EXPECT_EQ(drawer->draws()[0].source, input);
    EXPECT_EQ(drawer->draws()[0].target, output);

    // Each call is a complete run of its own.
    log.clear();
    processor->process();
    EXPECT_EQ(log, onePass);

    // A strategy without passes still lets the processor preprocess, and nothing is drawn.
    log.clear();
    auto idle = std::make_shared<LoggingProcessor>(
        drawer, std::make_shared<RecordingStrategy>(std::make_shared<EmptyStrategy>(), &log), &log);
    idle->process();
    EXPECT_EQ(log, (std::vector<std::string>{"preprocess", "processingWillBegin", "hasMoreIterations NO"}));
}

TEST_P(MVGPUImageProcessorTest, DrawsTheWholeSourceOntoTheWholeTarget) {
    cv::Mat image = randomImage(CV_8UC4, {5, 3}, 4);
    auto input = MVMMTexture::makeWithImage(image);
    setNearest(input);
    auto output = rgbaTexture({10, 6});
    auto drawer = std::make_shared<RecordingDrawer>(MVRectDrawer::drawerWithSourceTexture(input));
    MVGPUImageProcessor processor(drawer, std::make_shared<MVOneShotProcessingStrategy>(input, output));
    processor.process();
    ASSERT_EQ(drawer->draws().size(), 1u);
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

    glm::mat4 modelview(3.0f);
    processor.setObjectForKeyedSubscript(valueWithGLKMatrix4(modelview), "modelview");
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
    EXPECT_EQ(processor.auxiliaryTextures().at("maskTexture"), extra);
    // A nil texture fails in the drawer.
    EXPECT_THROW(processor.setAuxiliaryTexture(nullptr, "sourceTexture"), MVInvalidArgumentException);

    EXPECT_EQ(MVGPUImageProcessor::programFactory(), MVGPUImageProcessor::programFactory());
    EXPECT_THROW(MVGPUImageProcessor(nullptr, std::make_shared<EmptyStrategy>()), MVInvalidArgumentException);
    EXPECT_THROW(MVGPUImageProcessor(drawer, nullptr), MVInvalidArgumentException);
}

}  // namespace
