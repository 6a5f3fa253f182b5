/*
 * Checks a border made of two layers over a photo: a front band, and a back band whose width is
 * the front width plus the spread. Setters validate a value, store it in the input model and pass
 * it to the shader; a pass then reads the input and draws both layers into the output. The tests
 * follow that path from defaults and refused values through uniforms to pixels. The later ones
 * hold partial passes, screen draws and draws with a layer left out against a whole pass of the
 * full program.
 */
#include "MVEngine/processors/effects/MVImageBorderProcessor.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/MVEngine/processors/retouch/RetouchTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVImageBorderProcessorTest : public GPUTest {
protected:
    // The output copies the properties of the input, so a border that draws nothing can be
    // compared with the photo at a tolerance of 0.
    std::shared_ptr<MVImageBorderProcessor> make(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = MVMMTexture::makeWithPropertiesOf(*input);
        return std::make_shared<MVImageBorderProcessor>(input, output);
    }
    static MVVector2 uniform2(const MVImageBorderProcessor& p, const char* name) {
        return MVVector2Value(p.objectForKeyedSubscript(name));
    }
    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVImageBorderProcessorTest);

// The uniforms are single-precision results of a sum and a division, such as (0.1 + 0.02) * 300 /
// 600, so they are compared with a small tolerance.
void expectNear(MVVector2 a, MVVector2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
}

TEST_P(MVImageBorderProcessorTest, AtItsDefaultsItDrawsNothing) {
    const cv::Mat image = photoLikeImage({60, 40});
    auto p = make(image);
    EXPECT_TRUE(p->classIsPassthroughForDefaultInputModel());
    expectNear(uniform2(*p, "frontWidth"), {0, 0});
    expectNear(uniform2(*p, "backWidth"), {0, 0});
    // Width over height of the input: 60 / 40.
    EXPECT_EQ(p->objectForKeyedSubscript("aspectRatio").doubleValue(), 1.5);
    EXPECT_EQ(p->color(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(p->opacity(), 1);
    EXPECT_EQ(p->edge1(), 0.25);
    // Two tiles of their own, square, of 0.5.
    ASSERT_TRUE(p->frontTexture() && p->backTexture());
    EXPECT_NE(p->frontTexture(), p->backTexture());
    EXPECT_EQ(p->frontTexture()->size(), cv::Size2d(1, 1));
    // 0.5 falls at 127.5 in 8 bits, so 127 and 128 are both acceptable.
    EXPECT_NEAR(p->frontTexture()->image().at<uchar>(0, 0), 128, 1);
    EXPECT_EQ(p->auxiliaryTextures().at("frontTexture"), p->frontTexture());
    p->process();
    // The claim of being a passthrough at the defaults is held to its word: the output equals the
    // photo exactly.
    EXPECT_EQ(difference(output->image(), image).max, 0);
}

TEST_P(MVImageBorderProcessorTest, ThicknessIsTheSameNumberOfPixelsOnEverySide) {
    // The front thickness is the width times the shorter side, the back one uses width plus
    // spread. For 300 x 600 at 0.1 and 0.02 these are 30 and 36 pixels, which as fractions are 30
    // / 300 = 0.1 and 30 / 600 = 0.05, then 0.12 and 0.06. Negative sums stay negative: -0.1 - 0.5
    // = -0.6.
    const struct {
        cv::Size size;
        double width, spread;
        MVVector2 front, back;
    } cases[] = {
        {{300, 600}, 0.1, 0.02, {0.1f, 0.05f}, {0.12f, 0.06f}},
        {{600, 300}, 0.1, 0.02, {0.05f, 0.1f}, {0.06f, 0.12f}},
        {{200, 200}, 0.3, -0.1, {0.3f, 0.3f}, {0.2f, 0.2f}},
        {{200, 200}, -0.1, -0.5, {-0.1f, -0.1f}, {-0.6f, -0.6f}},
    };
    for (const auto& c : cases) {
        auto p = make(cv::Mat(c.size, CV_8UC4, cv::Scalar::all(255)));
        p->setWidth(c.width);
        p->setSpread(c.spread);
        expectNear(uniform2(*p, "frontWidth"), c.front);
        expectNear(uniform2(*p, "backWidth"), c.back);
    }
}

TEST_P(MVImageBorderProcessorTest, RefusedValuesAndTexturesChangeNothing) {
    auto p = make(photoLikeImage({32, 32}));
    // Width and color are moved off their defaults first, so that a setter that resets the model
    // on refusal would be noticed.
    p->setWidth(0.2);
    p->setColor({0.5f, 0.5f, 0.5f});
    const auto front = p->frontTexture();
    const pf::Dictionary model = p->inputModel();
    const struct {
        const char* reason;
        std::function<void()> set;
    } cases[] = {
        {"width <= self.maxWidth", [&] { p->setWidth(1.5); }},
        {"spread >= self.minSpread", [&] { p->setSpread(-1.5); }},
        {"opacity <= self.maxOpacity", [&] { p->setOpacity(2); }},
        {"color <= self.maxColor",
         [&] {
             p->setColor({0.5f, 1.2f, 0.5f});
         }},
        {"color >= self.minColor",
         [&] {
             p->setColor({0.5f, -0.1f, 0.5f});
         }},
        {"edge0 <= self.maxEdge0", [&] { p->setEdge0(0.6); }},
        {"Front texture should be square.",
         [&] {
             p->setFrontTexture(rgbaTexture({512, 256}));
         }},
        {"Back texture should be square.",
         [&] {
             p->setBackTexture(rgbaTexture({4, 8}));
         }},
    };
    for (const auto& c : cases) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.reason);
        // The model is compared after each refusal, so a change is reported with the setter that
        // made it and not at the end of the list.
        EXPECT_EQ(p->inputModel(), model) << c.reason;
    }
    // The texture binding and the uniform are what the shader uses, so they are checked besides
    // the model.
    EXPECT_EQ(p->auxiliaryTextures().at("frontTexture"), front);
    expectNear(uniform2(*p, "frontWidth"), {0.2f, 0.2f});

    // Accepted as they are: edges that cross, symmetrizations the shader does not know.
    p->setEdge0(0.4);
    // edge0 at 0.4 now lies above edge1 at 0.25. Each edge is checked against its own range and
    // not against the other.
    p->setEdge1(0.25);
    p->setFrontSymmetrization(12);
    EXPECT_EQ(p->objectForKeyedSubscript("frontSymmetrization").doubleValue(), 12);
    // None is a new default tile.
    p->setFrontTexture(nullptr);
    // The previous tile was also a 1 x 1 default, so size and value could not tell them apart. As
    // the old one is still held here, a different pointer proves a new tile.
    EXPECT_NE(p->frontTexture(), front);
    EXPECT_EQ(p->frontTexture()->size(), cv::Size2d(1, 1));
    EXPECT_EQ(p->auxiliaryTextures().at("frontTexture"), p->frontTexture());
}

TEST_P(MVImageBorderProcessorTest, DrawsAFrameOfEqualThicknessInItsColour) {
    const cv::Mat image = photoLikeImage({200, 100});
    auto p = make(image);
    p->setWidth(0.1);  // 10 pixels of the shorter side
    p->setColor({1, 0, 0});
    p->process();
    cv::Mat result = output->image();
    const cv::Vec4b red(255, 0, 0, 255);
    // Inside the band on every side, the frame colour; past it, the photo.
    for (cv::Point at : {cv::Point(4, 50), cv::Point(195, 50), cv::Point(100, 4), cv::Point(100, 95)})
        EXPECT_EQ(result.at<cv::Vec4b>(at), red) << at;
    // The band is 10 pixels thick and the rectangle keeps 12 from each side (12 + 176 = 188 and 12
    // + 76 = 88), which leaves two pixels clear of the band's edge.
    const cv::Rect inner(12, 12, 176, 76);
    EXPECT_EQ(difference(result(inner), image(inner)).max, 0);

    // Half opacity mixes half of the frame colour in.
    p->setOpacity(0.5);
    p->process();
    result = output->image();
    // Matrix access takes the row first: (50, 4) is the pixel x = 4, y = 50, inside the left band.
    const cv::Vec4b photo = image.at<cv::Vec4b>(50, 4), mixed = result.at<cv::Vec4b>(50, 4);
    // The frame is {1, 0, 0}, so a photo pixel with 100 in red and green becomes 177.5 in red and
    // 50 in green.
    EXPECT_NEAR(mixed[0], (255 + photo[0]) / 2.0, 1.5);
    EXPECT_NEAR(mixed[1], photo[1] / 2.0, 1.5);

    // Tiles that are open (0, below the edges) draw nothing.
    p->setOpacity(1);
    // Opacity is back at 1 and the width is still 0.1, so an untouched photo can only be due to
    // the tiles.
    p->setFrontTexture(MVMMTexture::makeWithImage(cv::Mat(4, 4, CV_8U, cv::Scalar(0))));
    p->setBackTexture(MVMMTexture::makeWithImage(cv::Mat(4, 4, CV_8U, cv::Scalar(0))));
    p->process();
    EXPECT_EQ(difference(output->image(), image).max, 0);
}

TEST_P(MVImageBorderProcessorTest, TheBackLayerReachesFurtherAndTheInputIsReadAtEveryPass) {
    const cv::Mat image(100, 100, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    auto p = make(image);
    p->setColor({1, 1, 1});
    p->setWidth(0.1);
    // On 100 pixels the front band is 10 thick and the back one (0.1 + 0.1) * 100 = 20. Columns 5,
    // 15 and 25 therefore lie in the front band, in the back band alone and in the photo.
    p->setSpread(0.1);
    p->process();
    const cv::Mat result = output->image();
    EXPECT_EQ(result.at<cv::Vec4b>(50, 5)[0], 255);        // front
    EXPECT_NEAR(result.at<cv::Vec4b>(50, 15)[0], 128, 2);  // back only, at half strength
    EXPECT_EQ(result.at<cv::Vec4b>(50, 25)[0], 0);         // photo

    // The input texture stays the same object and no setter is called, so the new centre colour
    // shows that a pass does not reuse an earlier copy of the photo.
    input->load(cv::Mat(100, 100, CV_8UC4, cv::Scalar(0, 255, 0, 255)));
    p->process();
    EXPECT_EQ(output->image().at<cv::Vec4b>(50, 50), cv::Vec4b(0, 255, 0, 255));
}

TEST_P(MVImageBorderProcessorTest, TileNamesStayInsideTheEngineResources) {
    EXPECT_TRUE(MVImageBorderProcessor::isPlainResourceName("Border3.png"));
    // Both kinds of slash, the empty name and two dots in a row are refused. The last holds even
    // inside a plain name, as in x..png.
    for (const char* name : {"../secret.png", "a/b.png", "/etc/passwd", "..", "", "a\\b.png", "x..png"})
        EXPECT_FALSE(MVImageBorderProcessor::isPlainResourceName(name)) << name;
    // Refused and missing names alike give the default tile, with the error logged, never an
    // exception.
    for (const char* name : {"../secret.png", "a/b.png", "", "NoSuchBorder.png"}) {
        // Declared outside the macro so that the tile assigned within it can still be examined
        // afterwards.
        std::shared_ptr<MVTexture> tile;
        EXPECT_NO_THROW(tile = MVImageBorderProcessor::borderTextureNamed(name)) << name;
        ASSERT_TRUE(tile) << name;
        EXPECT_EQ(tile->size(), cv::Size2d(1, 1)) << name;
        EXPECT_NEAR(tile->image().at<uchar>(0, 0), 128, 1) << name;
    }
}

TEST_P(MVImageBorderProcessorTest, PartialAndScreenDrawsMatchTheWholeDraw) {
    const cv::Mat image = photoLikeImage({120, 80});
    auto p = make(image);
    // On the shorter side of 80 the front band is 24 pixels and the back band 28. The rectangle
    // used below starts at 10 and ends at 60 x 50, so it covers the front band, the back band
    // alone and the photo.
    p->setWidth(0.3);
    p->setSpread(0.05);
    p->setColor({0.2f, 0.4f, 0.9f});
    p->process();
    const cv::Mat whole = output->image().clone();
    // Blue replaces the whole pass in the output; otherwise pixels the partial pass failed to draw
    // would still hold the right values.
    output->clearWithColor({0, 0, 1, 1});
    p->processInRect({10, 10, 50, 40});
    EXPECT_LE(difference(output->image()(cv::Rect(10, 10, 50, 40)), whole(cv::Rect(10, 10, 50, 40))).max, 1);
    auto screen = rgbaTexture({50, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
        // The framebuffer has the size of the rectangle, so the draw is at scale 1 and can be
        // compared with the crop pixel for pixel.
        p->processToFramebufferWithSize({50, 40}, {10, 10, 50, 40});
    });
    cv::Mat shown;
    cv::flip(screen->image(), shown, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(10, 10, 50, 40))).max, 1);
}

// A draw clear of a layer's band leaves the layer (and its tile read) out of the program, and a
// screen draw across the bands is cut into its inside and the strips along the edges; either way
// it draws what the full program draws: on photographs, for partial passes and for screen draws
// that shrink (by a fraction too) and enlarge, rectangles clear of both bands, between the two,
// and across them.
TEST_P(MVImageBorderProcessorTest, DrawsClearOfTheBandsMatchTheFullProgram) {
    // The names state which layer is left out, so an empty list stands for the full program. The
    // cases below keep references to these vectors, which therefore have to outlive them.
    const std::vector<std::string> none, frontOut = {"MV_NO_FRONT_LAYER"},
                                         bothOut = {"MV_NO_FRONT_LAYER", "MV_NO_BACK_LAYER"};
    // 360 x 250: the front band is 15 pixels thick, the back one 20.
    const struct {
        // A layer goes when the rectangle stays out of its band on all four sides. {22, 22, 316,
        // 206} ends at 338 and 228, inside the 340 and 230 where the back band begins. {17, 40,
        // 300, 150} starts between 15 and 20 and loses the front layer alone. {100, 100, 100, 140}
        // reaches row 240, past 235, and needs both.
        cv::Rect rect;
        const std::vector<std::string>& defines;
    } cases[] = {
        {{60, 50, 200, 120}, bothOut},  {{22, 22, 316, 206}, bothOut}, {{17, 40, 300, 150}, frontOut},
        {{30, 17, 200, 150}, frontOut}, {{14, 40, 300, 150}, none},    {{100, 100, 100, 140}, none},
        {{5, 5, 100, 100}, none},       {{0, 0, 360, 250}, none},
    };
    for (const char* name : {"leuvenA.jpg", "fruits.jpg"}) {
        const cv::Mat image = retouchtest::photo(name, {360, 250});
        ASSERT_FALSE(image.empty());
        cv::Mat grey, tile;
        // The tile is cut from the photo to get many different values, so the edges at 0.1 and 0.4
        // give open, closed and partly covered places. INTER_AREA averages blocks of 4 x 4 pixels
        // on the way to 16 x 16.
        cv::cvtColor(image(cv::Rect(100, 60, 64, 64)), grey, cv::COLOR_RGBA2GRAY);
        cv::resize(grey, tile, {16, 16}, 0, 0, cv::INTER_AREA);
        auto photoInput = MVTexture::textureWithImage(image);
        auto makeProcessor = [&](const std::shared_ptr<MVTexture>& out) {
            auto p = std::make_shared<MVImageBorderProcessor>(photoInput, out);
            p->setWidth(0.06);
            p->setSpread(0.02);
            p->setColor({0.9f, 0.3f, 0.1f});
            p->setFrontTexture(MVMMTexture::makeWithImage(tile));
            // The inverted tile makes the two layers differ, so mixing them up would change the
            // picture.
            p->setBackTexture(MVMMTexture::makeWithImage(255 - tile));
            p->setEdge0(0.1);
            p->setEdge1(0.4);
            return p;
        };
        auto specialisedOutput = rgbaTexture(image.size()), fullOutput = rgbaTexture(image.size());
        auto specialised = makeProcessor(specialisedOutput), full = makeProcessor(fullOutput);
        // This processor differs from the other in nothing but the setting, which makes its output
        // the reference for the shortened programs.
        full->setSpecializesProgram(false);
        full->process();
        const cv::Mat expected = fullOutput->image();
        // The fixture shows both layers: the frame colour at the edge, the photo inside.
        EXPECT_GT(difference(expected(cv::Rect(0, 0, 360, 20)), image(cv::Rect(0, 0, 360, 20))).max, 100);
        // The rectangle starts one pixel past the 20 of the back band and ends one before it on
        // the far sides, at 339 and 229.
        EXPECT_EQ(difference(expected(cv::Rect(21, 21, 318, 208)), image(cv::Rect(21, 21, 318, 208))).max, 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ", rect " + std::to_string(c.rect.x) + ", " + std::to_string(c.rect.y) +
                         ", " + std::to_string(c.rect.width) + " x " + std::to_string(c.rect.height));
            EXPECT_EQ(specialised->programDefinesForRect(cv::Rect2d(c.rect)), c.defines);
            // Clearing to blue removes what the previous case drew, so pixels left out by this
            // pass cannot pass the comparison.
            specialisedOutput->clearWithColor({0, 0, 1, 1});
            specialised->processInRect(cv::Rect2d(c.rect));
            EXPECT_LE(difference(specialisedOutput->image()(c.rect), expected(c.rect)).max, 1);
            // On screen (rows turned over) and into an offscreen framebuffer.
            for (bool onScreen : {true, false})
                for (double scale : {0.5, 0.37, 2.0}) {
                    // The cast drops the fraction: a height of 120 at 0.37 gives 44.4 and becomes
                    // 44. The scales of the two directions can thus differ slightly, which both
                    // processors have to treat alike.
                    const cv::Size screenSize(static_cast<int>(c.rect.width * scale),
                                              static_cast<int>(c.rect.height * scale));
                    cv::Mat shown[2];
                    int k = 0;
                    for (const auto& p : {specialised, full}) {
                        auto screen = rgbaTexture(screenSize);
                        const auto draw = [&] {
                            p->processToFramebufferWithSize(cv::Size2d(screenSize), cv::Rect2d(c.rect));
                        };
                        if (onScreen)
                            MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(draw);
                        else
                            MVFbo::fboWithTexture(screen)->bindAndDraw(draw);
                        shown[k++] = screen->image();
                    }
                    // Both pictures come from the same kind of draw at the same scale and with the
                    // same row order, so they need no flip and no tolerance.
                    EXPECT_EQ(difference(shown[0], shown[1]).max, 0)
                        << (onScreen ? "on a screen of " : "offscreen, ") << screenSize;
                }
        }
        // The fitted photo: its inside is drawn with the copying program, only the strips along the
        // edges (which start in the bands) with the full one.
        auto fitted = makeProcessor(rgbaTexture(image.size()));
        auto fittedScreen = rgbaTexture({180, 125});
        MVFbo::fboWithTexture(fittedScreen)->bindAndDrawOnScreen([&] {
            fitted->processToFramebufferWithSize({180, 125}, {0, 0, 360, 250});
        });
        // This processor has drawn just once, so the count comes from the screen draw above and
        // not from earlier passes.
        EXPECT_EQ(fitted->programVariantCount(), 1u);
        // Under a scissor box of the caller the pieces stay inside it, and the box stays in place.
        auto clipped = rgbaTexture({180, 125});
        clipped->clearWithColor({0, 0, 1, 1});
        MVFbo::fboWithTexture(clipped)->bindAndDrawOnScreen([&] {
            MVRenderState::replace().withScissorBox({0, 0, 90, 60}).executeInScope([&] {
                fitted->processToFramebufferWithSize({180, 125}, {0, 0, 360, 250});
                const auto context = MVGLContext::currentContext();
                // State is checked inside the scope, right after the draw, because leaving the
                // scope would put the earlier state back and hide a lost box.
                EXPECT_TRUE(context->scissorTestEnabled());
                EXPECT_EQ(context->scissorBox(), cv::Rect2d(0, 0, 90, 60));
            });
        });
        const cv::Mat clippedImage = clipped->image(), fittedImage = fittedScreen->image();
        EXPECT_EQ(difference(clippedImage(cv::Rect(0, 0, 90, 60)), fittedImage(cv::Rect(0, 0, 90, 60))).max, 0);
        // Row 100, column 150 lies outside the box in both directions; row 30, column 120 lies
        // outside it in x alone. Both keep the blue of the clearing.
        EXPECT_EQ(clippedImage.at<cv::Vec4b>(100, 150), cv::Vec4b(0, 0, 255, 255));
        EXPECT_EQ(clippedImage.at<cv::Vec4b>(30, 120), cv::Vec4b(0, 0, 255, 255));
        // A whole pass after a draw clear of the bands draws the bands again; no opacity, no band.
        specialised->processInRect({60, 50, 200, 120});
        // The previous pass used the program without layers. The whole pass has to choose again
        // for its own rectangle instead of keeping that one.
        specialised->process();
        EXPECT_LE(difference(specialisedOutput->image(), expected).max, 1);
        specialised->setOpacity(0);
        specialised->process();
        // Here both layers go although the pass covers the bands, because at opacity 0 they could
        // not change a pixel.
        EXPECT_EQ(specialised->programDefines(), bothOut);
        EXPECT_EQ(difference(specialisedOutput->image(), image).max, 0);
    }
}

}  // namespace
