/*
 * Renders two kinds of noise into textures and judges them by statistics of the red channel, since
 * the exact pixels are not fixed by a reference. Each setter writes a uniform that the next render
 * uses, and equal uniforms must give equal images even from different processors. The fractional
 * noise takes its starting seeds from drand48, so its test controls that sequence with srand48.
 */
#include <cstdlib>
#include <limits>

#include "MVEngine/processors/filters/MVFractionalNoise.h"
#include "MVEngine/processors/filters/MVMultiscaleNoiseProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVNoiseProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVNoiseProcessorTest);

struct Statistics {
    double mean, deviation, neighbourDifference;
};

// Of the red channel: its mean and standard deviation (0 to 255) and the mean difference between
// horizontal neighbours, which grows with the noise's frequency.
Statistics statisticsOf(const cv::Mat& rgba) {
    cv::Mat red;
    cv::extractChannel(rgba, red, 0);
    cv::Scalar mean, deviation;
    cv::meanStdDev(red, mean, deviation);
    // Both views cover the same plane, one column apart: a width of 200 gives 199 pairs per row.
    // The image needs at least two columns.
    cv::Mat left = red(cv::Rect(0, 0, red.cols - 1, red.rows)), right = red(cv::Rect(1, 0, red.cols - 1, red.rows));
    cv::Mat neighbours;
    cv::absdiff(left, right, neighbours);
    return {mean[0], deviation[0], cv::mean(neighbours)[0]};
}

// Each call runs the processor again, so values set between two calls take effect.
cv::Mat render(MVOneShotImageProcessor& processor) {
    processor.process();
    return processor.outputTexture()->image();
}

TEST_P(MVNoiseProcessorTest, MultiscaleNoiseIsDeterminedByItsSeedAndDensity) {
    auto output = rgbaTexture({200, 100});
    MVMultiscaleNoiseProcessor noise(output);
    EXPECT_EQ(noise.seed(), 0);
    EXPECT_EQ(noise.density(), 2.0);
    EXPECT_FLOAT_EQ(noise.objectForKeyedSubscript("directionality").floatValue(), 2);
    EXPECT_FLOAT_EQ(noise.objectForKeyedSubscript("density").floatValue(), 2);
    EXPECT_NE(noise.inputTexture(), output);

    const cv::Mat first = render(noise);
    const Statistics s = statisticsOf(first);
    EXPECT_NEAR(s.mean, 128, 30);
    EXPECT_GT(s.deviation, 10);
    cv::Mat alpha;
    cv::extractChannel(first, alpha, 3);
    // The comparison marks the pixels whose alpha is not 255; none marked means the image is
    // opaque throughout.
    EXPECT_EQ(cv::countNonZero(alpha != 255), 0);

    // The same uniforms give the same texture, in another processor too.
    MVMultiscaleNoiseProcessor again(rgbaTexture({200, 100}));
    EXPECT_TRUE(sameImages(render(again), first));

    noise.setSeed(3.5);
    EXPECT_FLOAT_EQ(noise.objectForKeyedSubscript("seed").floatValue(), 3.5);
    EXPECT_GT(difference(render(noise), first).mean, 10);

    // The seed goes back to 0 so that only the density, 8 instead of 2, differs from the first
    // image.
    noise.setSeed(0);
    noise.setDensity(8);
    EXPECT_GT(statisticsOf(render(noise)).neighbourDifference, 2 * s.neighbourDifference);
}

TEST_P(MVNoiseProcessorTest, FractionalNoiseDrawsItsSeedsFromTheProcessSequence) {
    srand48(2024);
    const double expected[] = {drand48(), drand48(), drand48()};
    // Seeding again with the same number replays the three draws recorded above for the
    // constructor. Another drand48 call between here and the constructor would shift them.
    srand48(2024);
    auto output = rgbaTexture({128, 96});
    MVFractionalNoise noise(output);
    EXPECT_EQ(noise.amplitude(), 1.0);
    // The getters still report 0 while the uniforms hold the drawn values, so the two agree only
    // after a setter has been called.
    EXPECT_EQ(noise.horizontalSeed(), 0);
    EXPECT_EQ(noise.verticalSeed(), 0);
    EXPECT_EQ(noise.velocitySeed(), 0);
    EXPECT_FLOAT_EQ(noise.objectForKeyedSubscript("horizontalSeed").floatValue(), float(expected[0]));
    EXPECT_FLOAT_EQ(noise.objectForKeyedSubscript("verticalSeed").floatValue(), float(expected[1]));
    EXPECT_FLOAT_EQ(noise.objectForKeyedSubscript("velocitySeed").floatValue(), float(expected[2]));

    // The sequence is not restarted, so this processor gets later draws and a different image.
    MVFractionalNoise next(rgbaTexture({128, 96}));
    EXPECT_NE(next.objectForKeyedSubscript("horizontalSeed").floatValue(),
              noise.objectForKeyedSubscript("horizontalSeed").floatValue());
    const cv::Mat first = render(noise);
    EXPECT_GT(difference(render(next), first).mean, 5);

    // Setting the seeds writes them; equal uniforms give equal textures.
    for (MVFractionalNoise* n : {&noise, &next}) {
        n->setHorizontalSeed(0.25);
        n->setVerticalSeed(0.5);
        n->setVelocitySeed(0.75);
    }
    EXPECT_FLOAT_EQ(noise.objectForKeyedSubscript("velocitySeed").floatValue(), 0.75f);
    EXPECT_TRUE(sameImages(render(noise), render(next)));
}

TEST_P(MVNoiseProcessorTest, FractionalNoiseAmplitudeScalesTheContrast) {
    MVFractionalNoise noise(rgbaTexture({128, 96}));
    const double full = statisticsOf(render(noise)).deviation;
    EXPECT_GT(full, 5);
    noise.setAmplitude(0.5);
    // The allowance is a tenth of the full deviation: a full value of 40 would accept 16 to 24.
    EXPECT_NEAR(statisticsOf(render(noise)).deviation, full / 2, full * 0.1);
    noise.setAmplitude(0);
    const Statistics flat = statisticsOf(render(noise));
    EXPECT_EQ(flat.deviation, 0);
    EXPECT_NEAR(flat.mean, 128, 1);

    // Comparisons with NaN are false, so a check written as amplitude < 0 would let it through;
    // the refusal has to cover whatever is not at least 0.
    for (double bad : {-0.1, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { noise.setAmplitude(bad); }),
                        "Amplitude should be greater than or equal to 0");
    // A refused value must leave both the stored amplitude and the uniform at the 0 set before.
    EXPECT_EQ(noise.amplitude(), 0);
    EXPECT_EQ(noise.objectForKeyedSubscript("amplitude").floatValue(), 0);
}

}  // namespace
