#include "app/vg/rendering/QVVGBaseProcessor.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <set>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/processors/masks/MVBlendMode.h"
#include "MVKit/MVException.h"
#include "app/vg/rendering/QVVGFsh.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/app/vg/rendering/QVVGRenderingTestSupport.h"

namespace {
namespace vg_mixer_tests {

using namespace vgrendertest;

std::shared_ptr<MVTexture> texture(const cv::Mat& image) {
    return MVTexture::textureWithImage(image);
}

std::shared_ptr<MVTexture> filled(cv::Size size, cv::Scalar value) {
    return texture(cv::Mat(size, CV_8UC4, value));
}

// W3C Compositing and Blending: the premultiplied layer over an opaque backdrop with the
// separable blend mode of Cairo's operator; plus lighter and plus darker, which Cairo has only as
// Porter-Duff sums, by hand as the clamped sums B(Cb, Cs) = min(1, Cb + Cs) and
// max(0, Cb + Cs - 1) inside source-over.
struct ModeCase {
    std::uint64_t mode;
    cairo_operator_t op;  // CAIRO_OPERATOR_CLEAR: by hand
    const char* name;
};

const std::vector<ModeCase> kModes = {
    {MVBlendModeNormal, CAIRO_OPERATOR_OVER, "normal"},
    {MVBlendModeDarken, CAIRO_OPERATOR_DARKEN, "darken"},
    {MVBlendModeMultiply, CAIRO_OPERATOR_MULTIPLY, "multiply"},
    {MVBlendModeHardLight, CAIRO_OPERATOR_HARD_LIGHT, "hard light"},
    {MVBlendModeSoftLight, CAIRO_OPERATOR_SOFT_LIGHT, "soft light"},
    {MVBlendModeLighten, CAIRO_OPERATOR_LIGHTEN, "lighten"},
    {MVBlendModeScreen, CAIRO_OPERATOR_SCREEN, "screen"},
    {MVBlendModeColorBurn, CAIRO_OPERATOR_COLOR_BURN, "colour burn"},
    {MVBlendModeOverlay, CAIRO_OPERATOR_OVERLAY, "overlay"},
    {MVBlendModePlusLighter, CAIRO_OPERATOR_CLEAR, "plus lighter"},
    {MVBlendModePlusDarker, CAIRO_OPERATOR_CLEAR, "plus darker"},
};

cv::Mat blendedOverOpaque(const ModeCase& mode, const cv::Mat& back, const cv::Mat& layer) {
    if (mode.op != CAIRO_OPERATOR_CLEAR) {
        auto target = cairoSurfaceWithImage(back);
        auto source = cairoSurfaceWithImage(layer);
        cairo_t* cr = cairo_create(target.get());
        cairo_set_operator(cr, mode.op);
        cairo_set_source_surface(cr, source.get(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        return imageWithCairoSurface(target.get());
    }
    cv::Mat out(back.size(), CV_8UC4);
    for (int y = 0; y < back.rows; ++y)
        for (int x = 0; x < back.cols; ++x) {
            const cv::Vec4b b = back.at<cv::Vec4b>(y, x), s = layer.at<cv::Vec4b>(y, x);
            const double as = s[3] / 255.0;
            cv::Vec4b o;
            for (int c = 0; c < 3; ++c) {
                const double cb = b[c] / 255.0, cs = as > 0 ? s[c] / 255.0 / as : 0;
                const double blended = mode.mode == MVBlendModePlusLighter ? std::min(1.0, cb + cs)
                                                                            : std::max(0.0, cb + cs - 1);
                o[c] = cv::saturate_cast<std::uint8_t>(255 * (as * blended + (1 - as) * cb));
            }
            o[3] = 255;
            out.at<cv::Vec4b>(y, x) = o;
        }
    return out;
}

// The vector layers as the mixer forms them: front over middle, weighted by the mask's red
// channel and the opacity, premultiplied, 8 bits.
cv::Mat weightedLayer(const cv::Mat& front, const cv::Mat& middle, const cv::Mat& mask, double opacity) {
    cv::Mat out(front.size(), CV_8UC4);
    for (int y = 0; y < front.rows; ++y)
        for (int x = 0; x < front.cols; ++x) {
            const cv::Vec4b f = front.at<cv::Vec4b>(y, x), m = middle.at<cv::Vec4b>(y, x);
            const double weight = mask.at<cv::Vec4b>(y, x)[0] / 255.0 * opacity;
            const double fa = f[3] / 255.0;
            cv::Vec4b o;
            for (int c = 0; c < 4; ++c) o[c] = cv::saturate_cast<std::uint8_t>((f[c] + m[c] * (1 - fa)) * weight);
            out.at<cv::Vec4b>(y, x) = o;
        }
    return out;
}

cv::Mat horizontalRamp(cv::Size size) {
    cv::Mat mask(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const auto v = static_cast<std::uint8_t>(std::lround(255.0 * x / (size.width - 1)));
            mask.at<cv::Vec4b>(y, x) = cv::Vec4b(v, v, v, 255);
        }
    return mask;
}

// The 3 x 3 matrix of the mixer (column-major glm) as rows and columns.
double entry(const glm::mat3& m, int row, int column) {
    return m[column][row];
}

class QVVGBaseProcessorTest : public gputest::GPUTest {};

TEST_P(QVVGBaseProcessorTest, FrontMatrixIsTheInverseQuadTransformTimesTheBackSize) {
    const cv::Size size(200, 100);
    auto back = filled(size, {0, 0, 0, 255});
    auto mixer = std::make_shared<QVVGBaseProcessor>(back, proctest::rgbaTexture(size), proctest::rgbaTexture({50, 40}),
                                                     filled(size, {255, 255, 255, 255}), proctest::rgbaTexture(size));
    // Defaults: the whole back as the front quad, so the identity; opacity 1, the normal mode.
    EXPECT_EQ(mixer->opacity(), 1.0);
    EXPECT_EQ(mixer->blendMode(), MVBlendModeNormal);
    EXPECT_EQ(mixer->backSize(), cv::Size2d(size));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(entry(mixer->frontMatrix(), r, c), r == c ? 1 : 0, 1e-6);
    EXPECT_FALSE(mixer->useLastFragData());
    EXPECT_FALSE(mixer->inputModel().empty());

    // A rectangle (x, y, w, h): (u, v) goes to ((u W - x) / w, (v H - y) / h).
    struct RectCase {
        double x, y, w, h;
    };
    for (const RectCase& rect : std::vector<RectCase>{{20, 10, 50, 40}, {-30, 5, 400, 30}, {0, 0, 200, 100}}) {
        mixer->setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(rect.x, rect.y, rect.w, rect.h)));
        for (const cv::Point2d uv : {cv::Point2d(0, 0), cv::Point2d(0.3, 0.8), cv::Point2d(1, 1)}) {
            const glm::vec3 p = mixer->frontMatrix() * glm::vec3(uv.x, uv.y, 1);
            EXPECT_NEAR(p.x / p.z, (uv.x * 200 - rect.x) / rect.w, 1e-5) << rect.x;
            EXPECT_NEAR(p.y / p.z, (uv.y * 100 - rect.y) / rect.h, 1e-5) << rect.x;
        }
    }

    // A perspective quad against OpenCV: the inverse of the unit square's perspective transform
    // onto the quad, times diag(W, H, 1), up to the homogeneous scale.
    const std::vector<cv::Point2f> unit = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<cv::Point2f> corners = {{30, 12}, {170, 4}, {150, 90}, {45, 80}};
    mixer->setFrontQuad(std::make_shared<MVQuad>(
        MVQuadCorners{pf::Point{30, 12}, pf::Point{170, 4}, pf::Point{150, 90}, pf::Point{45, 80}}));
    cv::Mat expected = cv::getPerspectiveTransform(unit, corners).inv() * cv::Mat(cv::Matx33d(200, 0, 0, 0, 100, 0, 0, 0, 1));
    expected /= expected.at<double>(2, 2);
    const double scale = entry(mixer->frontMatrix(), 2, 2);
    ASSERT_NE(scale, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(entry(mixer->frontMatrix(), r, c) / scale, expected.at<double>(r, c),
                        1e-4 * std::max(1.0, std::abs(expected.at<double>(r, c))))
                << r << "," << c;

    // The input model carries the three values over to another mixer.
    mixer->setOpacity(0.25);
    mixer->setBlendMode(MVBlendModeScreen);
    auto other = std::make_shared<QVVGBaseProcessor>(back, proctest::rgbaTexture(size), proctest::rgbaTexture({50, 40}),
                                                     filled(size, {255, 255, 255, 255}), proctest::rgbaTexture(size));
    other->setInputModel(mixer->inputModel());
    EXPECT_EQ(other->opacity(), 0.25);
    EXPECT_EQ(other->blendMode(), MVBlendModeScreen);
    EXPECT_TRUE(other->frontQuad()->isEqual(*mixer->frontQuad()));
    EXPECT_EQ(other->frontMatrix(), mixer->frontMatrix());
}

TEST_P(QVVGBaseProcessorTest, TexturesOfOtherSizesOrMissingAndOpacityOutOfRangeAreArgumentErrors) {
    auto t = [](int w, int h) { return proctest::rgbaTexture({w, h}); };
    auto make = [](auto back, auto middle, auto front, auto mask, auto output) {
        return std::make_shared<QVVGBaseProcessor>(back, middle, front, mask, output);
    };
    EXPECT_THROW(make(t(1000, 800), t(1000, 801), t(10, 10), t(10, 10), t(1000, 801)), MVInvalidArgumentException);
    EXPECT_THROW(make(t(1000, 800), t(1000, 800), t(10, 10), t(10, 10), t(1000, 801)), MVInvalidArgumentException);
    EXPECT_THROW(make(t(100, 80), t(100, 80), nullptr, t(10, 10), t(100, 80)), MVInvalidArgumentException);
    EXPECT_THROW(make(t(100, 80), t(100, 80), t(10, 10), nullptr, t(100, 80)), MVInvalidArgumentException);
    auto mixer = make(t(100, 80), t(100, 80), t(10, 10), t(10, 10), t(100, 80));
    EXPECT_THROW(mixer->setMiddleRect(cv::Rect2d(0, 0, 0, 80)), MVInvalidArgumentException);
    EXPECT_THROW(mixer->setMiddleRect(cv::Rect2d(0, 0, 100, -1)), MVInvalidArgumentException);
    EXPECT_EQ(mixer->middleRect(), cv::Rect2d(0, 0, 100, 80));
    EXPECT_THROW(mixer->setOpacity(1.5), MVInvalidArgumentException);
    EXPECT_THROW(mixer->setOpacity(-0.1), MVInvalidArgumentException);
    EXPECT_EQ(mixer->opacity(), 1.0);
}

// Every blend mode and a partial opacity under a ramp mask, against Cairo's operators (and the two
// plus modes by hand) over a real photograph.
TEST_P(QVVGBaseProcessorTest, BlendModesAndOpacityFollowTheW3CFormulas) {
    const cv::Size size(61, 37);
    const cv::Mat back = photo(size), middle = premultipliedNoise(size, 3), front = premultipliedNoise(size, 4);
    const cv::Mat mask = horizontalRamp(size);
    auto output = proctest::rgbaTexture(size);
    auto mixer = std::make_shared<QVVGBaseProcessor>(texture(back), texture(middle), texture(front), texture(mask),
                                                     output);
    for (double opacity : {1.0, 0.6}) {
        const cv::Mat layer = weightedLayer(front, middle, mask, opacity);
        mixer->setOpacity(opacity);
        for (const ModeCase& mode : kModes) {
            mixer->setBlendMode(mode.mode);
            mixer->process();
            const ImageDifference d = imageDifference(output->image(), blendedOverOpaque(mode, back, layer), 3);
            EXPECT_LE(d.maximum, 6) << mode.name << " at opacity " << opacity;
            EXPECT_LE(d.pixelsAbove, size.area() / 100) << mode.name << " at opacity " << opacity;
        }
    }
}

// The content mixer's front is its own output, read through framebuffer fetch where the context
// has it and through the base's working copy where it has not: both give what a separate front
// gives.
TEST_P(QVVGBaseProcessorTest, AFrontThatIsTheOutputIsReadInPlaceWithAndWithoutFramebufferFetch) {
    const cv::Size size(45, 33);
    const cv::Mat back = photo(size, "photos/building.jpg"), middle = premultipliedNoise(size, 8);
    const cv::Mat front = premultipliedNoise(size, 9), mask = horizontalRamp(size);
    auto separateOutput = proctest::rgbaTexture(size);
    auto separate = std::make_shared<QVVGBaseProcessor>(texture(back), texture(middle), texture(front), texture(mask),
                                                        separateOutput);
    separate->setBlendMode(MVBlendModeMultiply);
    separate->setOpacity(0.8);
    separate->process();
    const cv::Mat expected = separateOutput->image();

    const bool offered = context->supportedExtensions().contains(QVVGBaseProcessor::kFramebufferFetchExtension);
    for (bool fetch : {true, false}) {
        if (fetch && !offered) continue;
        std::set<std::string> extensions = context->supportedExtensions();
        if (!fetch) extensions.erase(QVVGBaseProcessor::kFramebufferFetchExtension);
        context->setSupportedExtensions(extensions);
        auto inPlace = texture(front);
        auto mixer = std::make_shared<QVVGBaseProcessor>(texture(back), texture(middle), inPlace, texture(mask), inPlace);
        context->setSupportedExtensions(std::nullopt);
        EXPECT_TRUE(mixer->useLastFragData());
        EXPECT_EQ(mixer->readsFrontThroughFetch(), fetch);
        EXPECT_TRUE(mixer->objectForKeyedSubscript(QVVGFsh::useLastFragData()).boolValue());
        mixer->setBlendMode(MVBlendModeMultiply);
        mixer->setOpacity(0.8);
        mixer->process();
        const ImageDifference d = imageDifference(inPlace->image(), expected, 1);
        EXPECT_EQ(d.pixelsAbove, 0) << (fetch ? "fetch" : "working copy") << " max " << d.maximum;
    }
    EXPECT_FALSE(separate->objectForKeyedSubscript(QVVGFsh::useLastFragData()).boolValue());
}

// A middle of another size lands on its rectangle of the back, transparent outside it: texel for
// texel at the back's scale, and as OpenCV's bilinear resize where it is stretched.
TEST_P(QVVGBaseProcessorTest, AMiddleOfAnotherSizeLandsOnItsRectangle) {
    const cv::Size size(96, 72);
    const cv::Mat back = photo(size), middle = premultipliedNoise(cv::Size(40, 30), 5);
    const cv::Mat opaque(size, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    auto output = proctest::rgbaTexture(size);
    auto mixer = std::make_shared<QVVGBaseProcessor>(texture(back), texture(middle), filled({8, 8}, {0, 0, 0, 0}),
                                                     texture(opaque), output);
    struct Case {
        cv::Rect2d rect;
        int tolerance;
    };
    for (const Case& c : {Case{cv::Rect2d(30, 20, 40, 30), 1}, Case{cv::Rect2d(8, 6, 80, 60), 2}}) {
        mixer->setMiddleRect(c.rect);
        mixer->process();
        cv::Mat stretched;
        cv::resize(middle, stretched, c.rect.size(), 0, 0, cv::INTER_LINEAR);
        cv::Mat layer(size, CV_8UC4, cv::Scalar(0, 0, 0, 0));
        stretched.copyTo(layer(cv::Rect(c.rect)));
        const cv::Mat expected = blendedOverOpaque(kModes[0], back, layer);
        const ImageDifference d = imageDifference(output->image(), expected, c.tolerance);
        EXPECT_EQ(d.pixelsAbove, 0) << c.rect << " max " << d.maximum;
    }
}

// A perspective front quad lays the front where OpenCV's warp of the same corners puts it, and
// the screen pass shows the part of that result the output rectangle names.
TEST_P(QVVGBaseProcessorTest, APerspectiveFrontLandsWhereOpenCVWarpsIt) {
    const cv::Size size(96, 72), frontSize(40, 30);
    const cv::Mat back = photo(size), front = photo(frontSize, "photos/leuvenA.jpg");
    auto output = proctest::rgbaTexture(size);
    auto mixer = std::make_shared<QVVGBaseProcessor>(texture(back), proctest::rgbaTexture(size), texture(front),
                                                     filled(size, {255, 255, 255, 255}), output);
    const std::vector<cv::Point2f> quad = {{14, 9}, {80, 15}, {70, 64}, {20, 55}};
    mixer->setFrontQuad(std::make_shared<MVQuad>(MVQuadCorners{pf::Point{14, 9}, pf::Point{80, 15},
                                                               pf::Point{70, 64}, pf::Point{20, 55}}));
    mixer->process();

    // Pixel indices: the front's texel i has its centre at i + 0.5 of its unit square scaled.
    auto shifted = [](std::vector<cv::Point2f> points) {
        for (auto& p : points) p -= cv::Point2f(0.5f, 0.5f);
        return points;
    };
    const std::vector<cv::Point2f> frontCorners = {
        {0, 0}, {float(frontSize.width), 0}, {float(frontSize.width), float(frontSize.height)}, {0, float(frontSize.height)}};
    cv::Mat warped;
    cv::warpPerspective(front, warped, cv::getPerspectiveTransform(shifted(frontCorners), shifted(quad)), size,
                        cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::Mat expected = back.clone();
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (cv::pointPolygonTest(quad, cv::Point2f(x + 0.5f, y + 0.5f), false) > 0)
                expected.at<cv::Vec4b>(y, x) = warped.at<cv::Vec4b>(y, x);
    // Inside and outside the quad, away from its edges where a pixel is partly either.
    const auto awayFromEdges = [&](int x, int y) {
        return std::abs(cv::pointPolygonTest(quad, cv::Point2f(x + 0.5f, y + 0.5f), true)) > 1.5;
    };
    const cv::Mat result = output->image();
    const ImageDifference d = imageDifference(result, expected, 4, awayFromEdges);
    EXPECT_LE(d.maximum, 8);
    EXPECT_LE(d.pixelsAbove, size.area() / 200);

    // The screen shows the output rectangle's part of the same result.
    const cv::Mat screen = proctest::drawnOnScreen(*mixer, cv::Size(48, 36), cv::Rect2d(48, 36, 48, 36));
    // The screen framebuffer's rows run bottom-up.
    cv::Mat flipped;
    cv::flip(screen, flipped, 0);
    EXPECT_EQ(imageDifference(flipped, result(cv::Rect(48, 36, 48, 36)), 2).pixelsAbove, 0);
}

INSTANTIATE_GPU_TEST(QVVGBaseProcessorTest);

}  // namespace vg_mixer_tests
}  // namespace
