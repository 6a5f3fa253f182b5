#include "app/features/common/QVFeatureProcessor.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/TestSupport.h"

// The pattern's other kind: an effect whose shader keeps the input colour in "color", masked
// without an "_input" texture.
QV_FEATURE_INTERNAL_PROCESSOR(QVTestAdjustInternalProcessor, MVAdjustProcessor, "color");

namespace {
namespace QVFeatureProcessorTest_ {

using proctest::difference;

class QVFeatureProcessorTest : public gputest::GPUTest {};
INSTANTIATE_GPU_TEST(QVFeatureProcessorTest);

// Where the mask is 0 the input stays, where it is 1 the engine's own result shows; the factory is
// one object per internal class; only the mask is bound for this kind.
TEST_P(QVFeatureProcessorTest, SampledInputKindMixesWithTheShadersInputColour) {
    const cv::Size size(160, 120);
    cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/fruits.jpg").string(), cv::IMREAD_COLOR), photo;
    ASSERT_FALSE(bgr.empty());
    cv::resize(bgr, bgr, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(bgr, photo, cv::COLOR_BGR2RGBA);
    auto input = MVMMTexture::makeWithImage(photo);
    cv::Mat maskImage = cv::Mat::zeros(size, CV_8U);
    const cv::Rect painted(0, 40, 160, 80);
    maskImage(painted).setTo(255);
    auto mask = MVTexture::textureWithImage(maskImage);

    QVTestAdjustInternalProcessor masked(input, mask, proctest::rgbaTexture(size));
    MVAdjustProcessor plain(input, proctest::rgbaTexture(size));
    EXPECT_EQ(&*QVTestAdjustInternalProcessor::programFactory(), &*QVTestAdjustInternalProcessor::programFactory());
    EXPECT_EQ(QVTestAdjustInternalProcessor::programFactory()->inputColorVariableName(), "color");
    EXPECT_EQ(masked.auxiliaryTextures().at(kQVMaskTextureName), mask);
    EXPECT_EQ(masked.auxiliaryTextures().count(kQVInputTextureName), 0u);

    for (auto* p : {static_cast<MVAdjustProcessor*>(&masked), &plain}) {
        p->setBrightness(0.5);
        p->setContrast(0.4);
        p->setSaturation(-0.6);
        p->process();
    }
    const cv::Mat result = masked.outputTexture()->image(), reference = plain.outputTexture()->image();
    const cv::Rect inside(0, 41, 160, 78), outside(0, 0, 160, 39);
    EXPECT_LE(difference(result(inside), reference(inside)).max, 1);
    EXPECT_LE(difference(result(outside), photo(outside)).max, 1);
    EXPECT_GT(difference(reference(inside), photo(inside)).mean, 5);
}

}  // namespace QVFeatureProcessorTest_
}  // namespace
