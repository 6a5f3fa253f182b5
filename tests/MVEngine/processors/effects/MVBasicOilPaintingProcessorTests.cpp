#include "MVEngine/processors/effects/MVBasicOilPaintingProcessor.h"

#include <algorithm>
#include <functional>

#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

#ifdef QV_HAVE_OPENCV_XPHOTO
#include <opencv2/xphoto/oilpainting.hpp>
#endif

using namespace gputest;
using namespace proctest;

namespace {

// The filter by its definition, one window at a time: the k x k window around every pixel with
// columns and rows beyond the image repeating the nearest one, the classes of (R + G + B) / 3, the
// most frequent class (the lowest on a tie), its truncated mean colour, alpha 255.
cv::Mat bruteForceOilPainting(const cv::Mat& src, int r, int q) {
    cv::Mat dst(src.size(), CV_8UC4);
    for (int y = 0; y < src.rows; ++y)
        for (int x = 0; x < src.cols; ++x) {
            std::vector<long> sum[3] = {std::vector<long>(q), std::vector<long>(q), std::vector<long>(q)};
            std::vector<long> count(q);
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const cv::Vec4b p =
                        src.at<cv::Vec4b>(std::clamp(y + dy, 0, src.rows - 1), std::clamp(x + dx, 0, src.cols - 1));
                    const int c = static_cast<int>((q - 1) / 255.0 * ((p[0] + p[1] + p[2]) / 3.0));
                    for (int k = 0; k < 3; ++k) sum[k][c] += p[k];
                    ++count[c];
                }
            const int best = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
            dst.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(sum[0][best] / count[best]),
                                                static_cast<uchar>(sum[1][best] / count[best]),
                                                static_cast<uchar>(sum[2][best] / count[best]), 255);
        }
    return dst;
}

cv::Mat randomRGBA(cv::Size size, unsigned seed) {
    cv::Mat image(size, CV_8UC4);
    cv::RNG(seed).fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

cv::Mat paint(const cv::Mat& src, unsigned r, unsigned q, std::size_t strips = 0) {
    cv::Mat dst(src.size(), CV_8UC4, cv::Scalar::all(7));
    MVBasicOilPainting(src, &dst, r, q, strips);
    return dst;
}

TEST(MVBasicOilPainting, EqualsTheDefinitionExactlyForEveryStripSplit) {
    const struct {
        cv::Size size;
        unsigned radius, quantization;
    } cases[] = {
        {{23, 17}, 1, 2}, {{23, 17}, 3, 20}, {{16, 31}, 4, 7}, {{40, 12}, 10, 255},
        {{1, 1}, 3, 20},  {{3, 9}, 2, 30},   {{25, 2}, 5, 11},
    };
    for (const auto& c : cases) {
        const cv::Mat image = c.size.area() > 100 ? photoLikeImage(c.size) : randomRGBA(c.size, 3);
        const cv::Mat expected =
            bruteForceOilPainting(image, static_cast<int>(c.radius), static_cast<int>(c.quantization));
        for (std::size_t strips : {std::size_t{1}, std::size_t{4}, std::size_t{0}, std::size_t{64}})
            EXPECT_EQ(difference(paint(image, c.radius, c.quantization, strips), expected).max, 0)
                << c.size << " r " << c.radius << " q " << c.quantization << " strips " << strips;
    }
    // Noise has many near-ties: the lowest class must win them.
    const cv::Mat noise = randomRGBA({30, 30}, 9);
    EXPECT_EQ(difference(paint(noise, 2, 40), bruteForceOilPainting(noise, 2, 40)).max, 0);
}

TEST(MVBasicOilPainting, SmallCasesByHand) {
    // Uniform in, uniform out, alpha 255 whatever it was.
    const cv::Mat uniform(5, 7, CV_8UC4, cv::Scalar(10, 120, 240, 3));
    EXPECT_EQ(cv::countNonZero(paint(uniform, 3, 20).reshape(1) !=
                               cv::Mat(5, 7, CV_8UC4, cv::Scalar(10, 120, 240, 255)).reshape(1)),
              0);

    // With two classes only pure white is in the upper class: at radius 1, column 0 sees itself
    // twice (white) and column 1 once (almost white), and white wins.
    cv::Mat twoClasses(1, 2, CV_8UC4);
    twoClasses.at<cv::Vec4b>(0, 0) = cv::Vec4b(255, 255, 255, 255);
    twoClasses.at<cv::Vec4b>(0, 1) = cv::Vec4b(254, 255, 255, 255);
    cv::Mat out = paint(twoClasses, 1, 2);
    EXPECT_EQ(out.at<cv::Vec4b>(0, 0), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(out.at<cv::Vec4b>(0, 1), cv::Vec4b(254, 255, 255, 255));

    // Black, grey and white once each in the middle window: a three-way tie, the darkest wins.
    cv::Mat tie(1, 3, CV_8UC4);
    tie.at<cv::Vec4b>(0, 0) = cv::Vec4b(0, 0, 0, 255);
    tie.at<cv::Vec4b>(0, 1) = cv::Vec4b(128, 128, 128, 255);
    tie.at<cv::Vec4b>(0, 2) = cv::Vec4b(255, 255, 255, 255);
    EXPECT_EQ(paint(tie, 1, 3).at<cv::Vec4b>(0, 1), cv::Vec4b(0, 0, 0, 255));

    // Means are truncated: red 10 and 11 in the winning class give 10.
    cv::Mat pair(1, 2, CV_8UC4);
    pair.at<cv::Vec4b>(0, 0) = cv::Vec4b(10, 0, 0, 255);
    pair.at<cv::Vec4b>(0, 1) = cv::Vec4b(11, 0, 0, 255);
    out = paint(pair, 10, 2);
    EXPECT_EQ(out.at<cv::Vec4b>(0, 0)[0], 10);
}

TEST(MVBasicOilPainting, RefusesWhatItCannotPaintBeforeWriting) {
    cv::Mat dst(4, 4, CV_8UC4, cv::Scalar::all(9));
    const cv::Mat before = dst.clone();
    EXPECT_CONTAINS(
        reasonOf<MVInvalidArgumentException>([&] { MVBasicOilPainting(cv::Mat(4, 4, CV_8UC3), &dst, 1, 4); }),
        "Source and destination channel count must be equal");
    EXPECT_CONTAINS(
        reasonOf<MVInvalidArgumentException>([&] { MVBasicOilPainting(cv::Mat(4, 4, CV_16UC4), &dst, 1, 4); }),
        "Oil painting works only on byte RGBA images");
    EXPECT_CONTAINS(
        reasonOf<MVInvalidArgumentException>([&] { MVBasicOilPainting(cv::Mat(5, 4, CV_8UC4), &dst, 1, 4); }),
        "same size");
    EXPECT_EQ(difference(dst, before).max, 0);
}

#ifdef QV_HAVE_OPENCV_XPHOTO
TEST(MVBasicOilPainting, LooksLikeOpenCVsOilPainting) {
    // OpenCV's filter picks the most frequent of (grey / dynRatio) in a window of `size` and
    // averages its colours: the same idea with other classes and borders, so the two agree on
    // most pixels and neither is far from the other.
    const cv::Mat image = photoLikeImage({160, 120});
    cv::Mat bgr, theirs, theirsRGBA;
    cv::cvtColor(image, bgr, cv::COLOR_RGBA2BGR);
    cv::xphoto::oilPainting(bgr, theirs, 7, 256 / 20);
    cv::cvtColor(theirs, theirsRGBA, cv::COLOR_BGR2RGBA);
    const cv::Mat ours = paint(image, 3, 20);
    const cv::Rect inside(8, 8, 144, 104);
    const Difference d = difference(ours(inside), theirsRGBA(inside));
    EXPECT_LT(d.mean, 6) << d;
    // Both flatten the photo alike: far from the input by about the same.
    EXPECT_NEAR(difference(ours, image).mean, difference(theirsRGBA, image).mean, 3);
}
#endif

class MVBasicOilPaintingProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVBasicOilPaintingProcessorTest);

TEST_P(MVBasicOilPaintingProcessorTest, PaintsTheOutputTextureAndChecksItsTexturesEveryRun) {
    const cv::Mat image = photoLikeImage({48, 32});
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    MVBasicOilPaintingProcessor p(input, output);
    EXPECT_EQ(p.radius(), 3u);
    EXPECT_EQ(p.quantization(), 20u);
    // Its defaults repaint every pixel.
    EXPECT_FALSE(p.classIsPassthroughForDefaultInputModel());

    p.setRadius(2);
    p.setQuantization(9);
    const std::string before = output->generationID();
    p.process();
    EXPECT_NE(output->generationID(), before);
    EXPECT_EQ(difference(output->image(), bruteForceOilPainting(image, 2, 9)).max, 0);

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { p.setRadius(11); }), "radius <= self.maxRadius");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { p.setQuantization(1); }),
                    "quantization >= self.minQuantization");
    EXPECT_EQ(p.radius(), 2u);
    EXPECT_EQ(p.quantization(), 9u);

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVBasicOilPaintingProcessor(input, rgbaTexture({48, 31}));
                    }),
                    "Input and output textures should have the same size.");

    // A larger input set later would be read past the output's end: refused, the output kept.
    const cv::Mat painted = output->image().clone();
    p.setInputTexture(MVMMTexture::makeWithImage(photoLikeImage({96, 64})));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { p.process(); }),
                    "Input and output textures should have the same size.");
    p.setInputTexture(MVTexture::byteRedTextureWithSize({48, 32}));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { p.process(); }), "byte RGBA");
    EXPECT_EQ(difference(output->image(), painted).max, 0);
}

}  // namespace
