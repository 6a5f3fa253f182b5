/*
 * Tests the quad mixer, which blends a front texture through a mask and a quad onto a back
 * texture, and the wrapper that builds that quad from translation, scaling and rotation. Blend
 * results are compared with formulas written here in plain C++, and perspective placement with
 * OpenCV's warp. Other tests cover the matrices derived from the quad, mixing in place, size and
 * range checks, and processing by rectangle. The last compares the reduced programs used for
 * screen drawing with the picture that process() writes.
 */
#include "MVEngine/processors/masks/MVMixerProcessor.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// The separable blend modes of W3C Compositing and Blending Level 1, B(Cb, Cs), and the
// engine's two additions (plus lighter and plus darker as clamped sums), written out independently
// of the shader library.
float w3cBlend(std::uint64_t mode, float cb, float cs) {
    auto multiply = [](float b, float s) { return b * s; };
    auto screen = [](float b, float s) { return b + s - b * s; };
    // The source selects the branch. Over a backdrop of 0.8, a source of 0.25 multiplies to 0.8 *
    // 0.5 = 0.4, and 0.75 screens to 0.8 + 0.5 - 0.4 = 0.9.
    auto hardLight = [&](float b, float s) { return s <= 0.5f ? multiply(b, 2 * s) : screen(b, 2 * s - 1); };
    switch (mode) {
        case MVBlendModeDarken:
            return std::min(cb, cs);
        case MVBlendModeMultiply:
            return multiply(cb, cs);
        case MVBlendModeHardLight:
            return hardLight(cb, cs);
        case MVBlendModeSoftLight: {
            // A dark source darkens: a backdrop of 0.5 under 0.25 gives 0.5 - 0.5 * 0.5 * 0.5 =
            // 0.375. At 0.5 the source has no effect, which is where the two halves meet.
            if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
            // Near black the square root is replaced by a polynomial, since its slope grows
            // without limit at 0. Both pieces give 0.5 at a backdrop of 0.25, so the curve has no
            // jump.
            const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
            return cb + (2 * cs - 1) * (d - cb);
        }
        case MVBlendModeLighten:
            return std::max(cb, cs);
        case MVBlendModeScreen:
            return screen(cb, cs);
        case MVBlendModeColorBurn:
            // This test has to come first: a white backdrop stays white even under a black source,
            // where both conditions hold. The next one then keeps the division below from dividing
            // by zero.
            if (cb >= 1) return 1;
            if (cs <= 0) return 0;
            return 1 - std::min(1.0f, (1 - cb) / cs);
        case MVBlendModeOverlay:
            // Overlay is hard light with the arguments swapped, so the backdrop and not the source
            // picks the branch.
            return hardLight(cs, cb);
        case MVBlendModePlusLighter:
            return std::min(1.0f, cb + cs);
        case MVBlendModePlusDarker:
            return std::max(0.0f, cb + cs - 1);
        default:
            return cs;
    }
}

// Source-over compositing with blending, colours not premultiplied, values 0 to 1.
cv::Vec4f w3cBlendOver(std::uint64_t mode, cv::Vec4f backdrop, cv::Vec4f source) {
    const float as = source[3], ab = backdrop[3];
    // The source covers its share and the backdrop shows through the rest: two alphas of 0.5 give
    // 0.5 + 0.5 * 0.5 = 0.75.
    const float ao = as + ab * (1 - as);
    cv::Vec4f out(0, 0, 0, ao);
    for (int c = 0; c < 3; ++c) {
        // The blend applies only as far as the backdrop covers the pixel; over a fully clear one
        // the source keeps its own colour.
        const float blended = (1 - ab) * source[c] + ab * w3cBlend(mode, backdrop[c], source[c]);
        const float co = as * blended + (1 - as) * ab * backdrop[c];
        // The sum is premultiplied, so it is divided by the resulting alpha to get a straight
        // colour. Where nothing covers the pixel there is no colour, and 0 avoids the division.
        out[c] = ao > 0 ? co / ao : 0;
    }
    return out;
}

cv::Mat randomImage(cv::Size size, int type, unsigned seed) {
    cv::Mat m(size, type);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// Random straight colours under random alpha, stored premultiplied as the engine's textures hold
// them; `straight` receives the colours before premultiplying, 0 to 1.
cv::Mat premultipliedImage(cv::Size size, unsigned seed, cv::Mat* straight) {
    cv::Mat colours = randomImage(size, CV_8UC4, seed), stored(size, CV_8UC4);
    straight->create(size, CV_32FC4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const cv::Vec4b c = colours.at<cv::Vec4b>(y, x);
            cv::Vec4b& p = stored.at<cv::Vec4b>(y, x);
            // Rounds to the nearest byte: 201 under alpha 100 is 78.8 and becomes 79.
            for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>((c[i] * c[3] + 127) / 255);
            p[3] = c[3];
            // What the stored bytes mean: the colour the premultiplied bytes give back.
            for (int i = 0; i < 3; ++i) straight->at<cv::Vec4f>(y, x)[i] = c[3] ? p[i] / float(c[3]) : 0;
            straight->at<cv::Vec4f>(y, x)[3] = c[3] / 255.0f;
        }
    return stored;
}

class MVMixerProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVMixerProcessorTest);

TEST_P(MVMixerProcessorTest, BlendsEveryModeAsTheW3CFormulas) {
    // Soft-edged back and front: every alpha occurs, colours premultiplied in the textures.
    const cv::Size size(40, 30);
    cv::Mat backColours, frontColours;
    cv::Mat back = premultipliedImage(size, 1, &backColours), front = premultipliedImage(size, 2, &frontColours),
            mask = randomImage(size, CV_8UC1, 3);
    // Some extremes, where the modes branch.
    back.at<cv::Vec4b>(0, 0) = {255, 0, 64, 255};
    // The float colours must be changed along with the bytes, because the reference is computed
    // from them alone. Red pairs backdrop 1 with source 0, where the order of colour burn's two
    // early tests decides the result, and green is the reverse.
    backColours.at<cv::Vec4f>(0, 0) = {1, 0, 64 / 255.0f, 1};
    front.at<cv::Vec4b>(0, 0) = {0, 255, 128, 255};
    frontColours.at<cv::Vec4f>(0, 0) = {0, 1, 128 / 255.0f, 1};
    mask.at<uchar>(0, 0) = 255;
    auto output = rgbaTexture(size);
    MVQuadMixerProcessor mixer(MVMMTexture::makeWithImage(back), MVMMTexture::makeWithImage(front),
                               MVMMTexture::makeWithImage(mask), output, MVMixerMaskModeFront);
    // The quad covers the whole output, so each front and mask pixel falls on the output pixel of
    // the same position and no interpolation enters the comparison.
    mixer.setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, size.width, size.height)));
    mixer.setFrontOpacity(0.8);

    // Runs one past the last named mode: 11 takes the default branch of the reference and has to
    // draw as the normal blend.
    for (std::uint64_t mode = 0; mode <= 11; ++mode) {
        SCOPED_TRACE(mode);
        mixer.setBlendMode(mode);
        EXPECT_EQ(mixer.objectForKeyedSubscript("blendMode").doubleValue(), double(mode));
        mixer.process();
        const cv::Mat result = output->image();
        double largest = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const cv::Vec4f b = backColours.at<cv::Vec4f>(y, x);
                cv::Vec4f s = frontColours.at<cv::Vec4f>(y, x);
                // Opacity and mask reduce only alpha, because the colours here are straight. A
                // mask of 128 on an opaque front leaves 0.8 * 128 / 255, about 0.4.
                s[3] *= 0.8f * mask.at<uchar>(y, x) / 255.0f;
                cv::Vec4f expected = w3cBlendOver(mode, b, s) * 255;
                // Turns the straight reference into the premultiplied form of the output. The loop
                // stops before alpha, which is the factor: a colour of 127.5 under an alpha of
                // 127.5 becomes 63.75.
                for (int c = 0; c < 3; ++c) expected[c] *= expected[3] / 255;
                const cv::Vec4b actual = result.at<cv::Vec4b>(y, x);
                for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(actual[c] - double(expected[c])));
            }
        EXPECT_LE(largest, 1.5);
    }
}

TEST_P(MVMixerProcessorTest, ASoftEdgedFrontHasNoDarkHalo) {
    // A half-transparent (200, 100, 50) front over white, premultiplied as every texture holds it:
    // half of each, with no darkening from treating the stored colour as straight.
    const cv::Size size(8, 6);
    auto back = MVMMTexture::makeWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
    // The stored bytes are the colour already halved by alpha 128. Red should become 100 + 255 *
    // (1 - 128 / 255) = 227; multiplying by alpha a second time would give about 177.
    auto front = MVMMTexture::makeWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(100, 50, 25, 128)));
    auto mask = MVMMTexture::makeWithImage(cv::Mat(size, CV_8UC1, cv::Scalar(255)));
    auto output = rgbaTexture(size);
    MVQuadMixerProcessor mixer(back, front, mask, output, MVMixerMaskModeFront);
    mixer.setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, size.width, size.height)));
    mixer.process();
    const cv::Vec4b mixed = output->image().at<cv::Vec4b>(3, 4);
    EXPECT_NEAR(mixed[0], 228, 1);
    EXPECT_NEAR(mixed[1], 178, 1);
    EXPECT_NEAR(mixed[2], 153, 1);
    EXPECT_EQ(mixed[3], 255);
    // Over a clear back the front stays itself, premultiplied.
    auto clear = MVMMTexture::makeWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(0, 0, 0, 0)));
    MVQuadMixerProcessor overClear(clear, front, mask, output, MVMixerMaskModeFront);
    overClear.setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, size.width, size.height)));
    overClear.process();
    // Both mixers write to the same output, so it has to be read again after the second pass.
    const cv::Vec4b alone = output->image().at<cv::Vec4b>(3, 4);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(alone[c], (cv::Vec4b{100, 50, 25, 128})[c], 1) << c;
}

TEST_P(MVMixerProcessorTest, MapsTheOutputOntoTheFrontQuad) {
    const cv::Size size(64, 48);
    auto output = rgbaTexture(size);
    // This test never calls process(): the textures serve for their sizes, and only the matrices
    // are checked.
    auto back = rgbaTexture(size), front = rgbaTexture({32, 32}), mask = MVTexture::byteRedTextureWithSize({32, 32});
    MVQuadMixerProcessor mixer(back, front, mask, output, MVMixerMaskModeFront);
    EXPECT_EQ(mixer.inputModel(), mixer.defaultInputModel());
    EXPECT_EQ(mixer.frontOpacity(), 1);
    EXPECT_EQ(mixer.maskMatrix(), mixer.frontMatrix());
    EXPECT_FALSE(mixer.useLastFragColor());
    EXPECT_EQ(mixer.quadDrawer(), nullptr);

    auto apply = [](const glm::mat3& m, glm::vec2 p) {
        // The matrix can hold a perspective, so the mapped point has to be divided by its third
        // component.
        glm::vec3 h = m * glm::vec3(p, 1);
        return glm::vec2(h) / h.z;
    };
    mixer.setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, 64, 48)));
    const glm::mat3 identity(1.0f);
    // Both sides of the mapping use coordinates from 0 to 1, so a quad covering the whole output
    // gives the identity, whatever the front's own size. The matrix comes from a numeric solution,
    // hence the tolerance.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(glm::value_ptr(mixer.frontMatrix())[i], glm::value_ptr(identity)[i], 1e-5);
    mixer.setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(16, 12, 32, 24)));
    // The matrix leads from the output to the front. The quad starts at 16 / 64 = 12 / 48 = 0.25
    // and ends at 48 / 64 = 36 / 48 = 0.75, so these points must meet the front's corners (0, 0)
    // and (1, 1).
    const glm::vec2 topLeft = apply(mixer.frontMatrix(), {0.25f, 0.25f});
    const glm::vec2 bottomRight = apply(mixer.frontMatrix(), {0.75f, 0.75f});
    EXPECT_NEAR(topLeft.x, 0, 1e-5);
    EXPECT_NEAR(topLeft.y, 0, 1e-5);
    EXPECT_NEAR(bottomRight.x, 1, 1e-5);
    EXPECT_NEAR(bottomRight.y, 1, 1e-5);
    EXPECT_EQ(mixer.maskMatrix(), mixer.frontMatrix());
    EXPECT_EQ(GLKMatrix3Value(mixer.objectForKeyedSubscript("frontMatrix")), mixer.frontMatrix());
    // Having no quad is a valid state, expressed by an all-zero matrix and not by the last one in
    // use.
    mixer.setFrontQuad(nullptr);
    EXPECT_EQ(mixer.frontMatrix(), glm::mat3(0.0f));

    MVQuadMixerProcessor backMode(back, front, MVTexture::byteRedTextureWithSize(size), output, MVMixerMaskModeBack);
    // In back mode the mask has the size of the back and lies on it, so moving the front must not
    // move the mask.
    backMode.setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(16, 12, 32, 24)));
    EXPECT_EQ(backMode.maskMatrix(), identity);
    EXPECT_EQ(GLKMatrix3Value(backMode.objectForKeyedSubscript("maskMatrix")), identity);
}

// A front drawn onto a quad in perspective lands where OpenCV's perspective warp puts it; outside
// the quad the back stays.
TEST_P(MVMixerProcessorTest, DrawsTheFrontInPerspectiveOverTheBack) {
    const cv::Size size(120, 90);
    const cv::Mat back = photoLikeImage(size, 5), front = photoLikeImage({80, 60}, 6);
    auto output = rgbaTexture(size);
    // Mat takes rows before columns, so this matches the front's size of 80 by 60, as the front
    // mask mode demands.
    cv::Mat fullMask(60, 80, CV_8UC1, cv::Scalar(255));
    MVQuadMixerProcessor mixer(MVMMTexture::makeWithImage(back), MVMMTexture::makeWithImage(front),
                               MVMMTexture::makeWithImage(fullMask), output, MVMixerMaskModeFront);
    const MVQuadCorners corners{pf::Point{20, 10}, pf::Point{100, 20}, pf::Point{90, 80}, pf::Point{15, 70}};
    mixer.setFrontQuad(std::make_shared<MVQuad>(corners));
    mixer.process();
    const cv::Mat result = output->image();

    // OpenCV puts pixel centres at whole coordinates, while the quad's corners are pixel borders.
    // The front therefore spans -0.5 to 79.5, and the target corners are moved by the same half
    // pixel; without this the reference would be shifted.
    const cv::Point2f from[] = {{-0.5f, -0.5f}, {79.5f, -0.5f}, {79.5f, 59.5f}, {-0.5f, 59.5f}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i)
        to[i] = {static_cast<float>(corners[i].x) - 0.5f, static_cast<float>(corners[i].y) - 0.5f};
    cv::Mat warped;
    // The transform leads from the front to the output, and warpPerspective inverts it itself. The
    // replicated border continues the front's last pixels past its edge instead of blending them
    // with black.
    cv::warpPerspective(front, warped, cv::getPerspectiveTransform(from, to), size, cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    cv::Mat inside(size, CV_8UC1, cv::Scalar(0));
    std::vector<cv::Point> polygon{{20, 10}, {100, 20}, {90, 80}, {15, 70}};
    cv::fillConvexPoly(inside, polygon, cv::Scalar(255));
    cv::Mat deepInside, outside;
    // Two rounds of erosion and dilation leave out a strip around the quad's outline, where a
    // pixel is only partly covered and the two renderers may decide differently.
    cv::erode(inside, deepInside, cv::Mat(), {-1, -1}, 2);
    cv::dilate(inside, outside, cv::Mat(), {-1, -1}, 2);
    outside = ~outside;

    cv::Mat frontPart, expectedFront, backPart, expectedBack;
    // copyTo clears a newly allocated destination before it copies through the mask, so the pixels
    // left out are 0 in both pictures and do not count as differences.
    result.copyTo(frontPart, deepInside);
    warped.copyTo(expectedFront, deepInside);
    result.copyTo(backPart, outside);
    back.copyTo(expectedBack, outside);
    Difference d = difference(frontPart, expectedFront);
    EXPECT_LE(d.max, 6) << d;
    EXPECT_TRUE(sameImages(backPart, expectedBack));
}

TEST_P(MVMixerProcessorTest, MixingIntoTheBackReadsACopyOfIt) {
    const cv::Size size(32, 24);
    const cv::Mat back = photoLikeImage(size, 8), front = photoLikeImage(size, 9);
    cv::Mat m = randomImage(size, CV_8UC1, 10);
    auto frontTexture = MVMMTexture::makeWithImage(front), mask = MVMMTexture::makeWithImage(m);
    auto separate = rgbaTexture(size);
    // This mixer has the same inputs but its own output, which makes it the reference for the one
    // that draws over its back.
    MVQuadMixerProcessor apart(MVMMTexture::makeWithImage(back), frontTexture, mask, separate, MVMixerMaskModeBack);
    auto inPlace = MVMMTexture::makeWithImage(back);
    MVQuadMixerProcessor together(inPlace, frontTexture, mask, inPlace, MVMixerMaskModeBack);
    EXPECT_TRUE(together.useLastFragColor());
    for (auto* mixer : {&apart, &together}) {
        mixer->setFrontQuad(MVQuad::quadFromRect(pf::Rect::make(0, 0, size.width, size.height)));
        // Overlay depends strongly on the backdrop, so reading pixels that the pass has already
        // overwritten would change the picture.
        mixer->setBlendMode(MVBlendModeOverlay);
        mixer->process();
    }
    EXPECT_TRUE(sameImages(inPlace->image(), separate->image()));
}

TEST_P(MVMixerProcessorTest, RefusesMasksOfTheWrongSizeAndOpacitiesOutOfRange) {
    // Back and front have different sizes, so each of the two masks fits just one of them and is
    // wrong for the other mode.
    auto back = rgbaTexture({64, 64}), front = rgbaTexture({32, 16}), output = rgbaTexture({64, 64});
    auto backSizedMask = MVTexture::byteRedTextureWithSize({64, 64});
    auto frontSizedMask = MVTexture::byteRedTextureWithSize({32, 16});
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [&] { MVQuadMixerProcessor(back, front, backSizedMask, output, MVMixerMaskModeFront); }),
                    "Front size (32, 16) must equal mask size (64, 64)");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(
                        [&] { MVQuadMixerProcessor(back, front, frontSizedMask, output, MVMixerMaskModeBack); }),
                    "Back size (64, 64) must equal mask size (32, 16)");
    // Without a mode argument the wrapper demands a mask of the front's size; with 7 as the mode,
    // below, it demands the back's size.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { MVMixerProcessor(back, front, backSizedMask, output); }),
                    "Front size (32, 16) must equal mask size (64, 64)");
    EXPECT_CONTAINS(
        reasonOf<MVInvalidArgumentException>([&] { MVMixerProcessor(back, front, frontSizedMask, output, 7); }),
        "Back size (64, 64) must equal mask size (32, 16)");

    MVQuadMixerProcessor mixer(back, front, frontSizedMask, output, MVMixerMaskModeFront);
    // Sets a value other than the default, so the checks below show that the refused 1.5 left both
    // the property and the uniform alone.
    mixer.setFrontOpacity(0.25);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { mixer.setFrontOpacity(1.5); }),
                    "frontOpacity <= self.maxFrontOpacity");
    EXPECT_EQ(mixer.frontOpacity(), 0.25);
    EXPECT_FLOAT_EQ(mixer.objectForKeyedSubscript("opacity").floatValue(), 0.25f);
}

TEST_P(MVMixerProcessorTest, TheWrapperPlacesTheFrontByTranslationScalingAndRotation) {
    auto back = rgbaTexture({200, 100}), front = rgbaTexture({100, 50}), output = rgbaTexture({200, 100});
    MVMixerProcessor mixer(back, front, MVTexture::byteRedTextureWithSize({100, 50}), output);
    EXPECT_EQ(mixer.inputModel(), mixer.defaultInputModel());
    EXPECT_EQ(mixer.frontSize(), cv::Size2d(100, 50));
    // Asks for the quad afresh on each call, because the setters of the wrapper change the quad
    // that the internal mixer holds.
    auto corners = [&] { return mixer.internalProcessor()->frontQuad()->corners(); };
    EXPECT_EQ(corners()[0], (pf::Point{0, 0}));
    EXPECT_EQ(corners()[2], (pf::Point{100, 50}));

    // Scaling works about the front's centre, (50, 25): doubling 100 by 50 reaches 100 to each
    // side and 50 up and down, from (-50, -25) to (150, 75).
    mixer.setFrontScaling(2);
    EXPECT_NEAR(corners()[0].x, -50, 1e-9);
    EXPECT_NEAR(corners()[0].y, -25, 1e-9);
    EXPECT_NEAR(corners()[2].x, 150, 1e-9);
    EXPECT_NEAR(corners()[2].y, 75, 1e-9);
    // A front scaled to nothing has no mapping from the output back to it, so the quad becomes
    // null and the matrix zero.
    mixer.setFrontScaling(0);
    EXPECT_EQ(mixer.internalProcessor()->frontQuad(), nullptr);
    EXPECT_EQ(mixer.internalProcessor()->frontMatrix(), glm::mat3(0.0f));

    // Blend mode and opacity live in the internal mixer, by name too.
    ASSERT_TRUE(mixer.setValueForKey(pf::Value(std::uint64_t{MVBlendModeScreen}), "blendMode").ok());
    EXPECT_EQ(mixer.internalProcessor()->blendMode(), MVBlendModeScreen);
    mixer.setFrontOpacity(0.5);
    EXPECT_EQ(mixer.internalProcessor()->frontOpacity(), 0.5);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { mixer.setFrontOpacity(-0.5); }),
                    "frontOpacity >= self.minFrontOpacity");
    EXPECT_EQ(mixer.defaultFrontOpacity(), 1);
}

TEST_P(MVMixerProcessorTest, TheWrapperProcessesWholeAndInRectsThroughItsQuadMixer) {
    const cv::Size size(64, 48);
    const cv::Mat back = photoLikeImage(size, 12), front = photoLikeImage({32, 24}, 13);
    auto backTexture = MVMMTexture::makeWithImage(back), frontTexture = MVMMTexture::makeWithImage(front);
    auto mask = MVMMTexture::makeWithImage(cv::Mat(24, 32, CV_8UC1, cv::Scalar(255)));
    auto whole = rgbaTexture(size), part = rgbaTexture(size);
    // Gives the pixels outside the rectangle a known value, so the check at (2, 2) can show that
    // they were not written.
    part->clearWithColor({0, 0, 0, 0});
    MVMixerProcessor wholeMixer(backTexture, frontTexture, mask, whole),
        partMixer(backTexture, frontTexture, mask, part);
    for (auto* mixer : {&wholeMixer, &partMixer}) {
        // Both mixers must get the same placement and mode, since their pictures are compared
        // exactly.
        mixer->setFrontTranslation({16, 12});
        mixer->setFrontRotation(0.3f);
        mixer->setBlendMode(MVBlendModeMultiply);
    }
    wholeMixer.process();
    const cv::Rect rect(8, 8, 40, 24);
    partMixer.processInRect(rect);
    const cv::Mat wholeImage = whole->image(), partImage = part->image();
    // The rectangle only limits which pixels are drawn. If the quad were fitted to the rectangle
    // instead of the whole output, the two crops would differ.
    EXPECT_TRUE(sameImages(partImage(rect), wholeImage(rect)));
    EXPECT_EQ(partImage.at<cv::Vec4b>(2, 2), cv::Vec4b(0, 0, 0, 0));
    // The front shows: the centre differs from the back.
    EXPECT_GT(difference(wholeImage(cv::Rect(28, 20, 8, 8)), back(cv::Rect(28, 20, 8, 8))).mean, 5);
}

// A frame drawn on screen leaves out what the state makes constant: the blend of the other modes
// for the normal one (and the values past the last mode, which blend as normal), the mask read of
// a mask of one colour. It shows what the full program writes into the output, within a level,
// and a mask written after it was cleared is read again.
TEST_P(MVMixerProcessorTest, ScreenFramesLeaveOutWhatTheStateMakesConstantAndDrawAsTheFullProgram) {
    const cv::Size size(48, 36);
    cv::Mat straight;
    // The reference in this test is the mixer's own output, so the straight colours are received
    // only because the helper requires somewhere to put them.
    auto back = MVMMTexture::makeWithImage(premultipliedImage(size, 21, &straight));
    auto front = MVMMTexture::makeWithImage(premultipliedImage({32, 24}, 22, &straight));
    const cv::Mat randomMask = randomImage({32, 24}, CV_8UC1, 23);
    struct Case {
        std::string name;
        std::uint64_t mode;
        bool uniformMask;
        std::vector<std::string> defines;
    };
    const Case cases[] = {
        {"normal, painted mask", MVBlendModeNormal, false, {"MV_NORMAL_BLEND"}},
        {"normal, mask of one colour", MVBlendModeNormal, true, {"MV_NORMAL_BLEND", "MV_UNIFORM_MASK"}},
        {"past the last mode, one colour", 11, true, {"MV_NORMAL_BLEND", "MV_UNIFORM_MASK"}},
        {"multiply, mask of one colour", MVBlendModeMultiply, true, {"MV_UNIFORM_MASK"}},
        {"soft light, painted mask", MVBlendModeSoftLight, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because clearing or loading a mask changes whether it counts as
        // one colour, and that must not carry over to the next case.
        auto mask = MVMMTexture::makeWithImage(randomMask);
        if (c.uniformMask) mask->clearWithColor({0.6f, 0.6f, 0.6f, 0.6f});
        auto output = rgbaTexture(size);
        MVQuadMixerProcessor mixer(back, front, mask, output, MVMixerMaskModeFront);
        mixer.setBlendMode(c.mode);
        mixer.setFrontOpacity(0.9);
        // A skewed quad inside the output leaves a margin of plain back, so the comparison covers
        // both the blended area and the area outside the front.
        mixer.setFrontQuad(std::make_shared<MVQuad>(MVQuadCorners{pf::Point{6, 4}, {44, 8}, {40, 33}, {3, 28}}));
        EXPECT_EQ(mixer.screenProgramDefines(), c.defines);
        // The screen holds its rows bottom up.
        const auto shown = [&] {
            cv::Mat rows;
            cv::flip(drawnOnScreen(mixer, size, cv::Rect2d(0, 0, size.width, size.height)), rows, 0);
            return rows;
        };
        // Fills the output with the full program first; the screen drawing is then compared with
        // it.
        mixer.process();
        const Difference diff = difference(shown(), output->image());
        EXPECT_LE(diff.max, 1) << diff;
        if (!c.uniformMask) continue;
        // Written after the clear: no longer of one colour, so the frame samples it again.
        mask->load(randomMask);
        // Kept in a variable so that begin and end belong to the same vector; two separate calls
        // could return two different ones.
        const std::vector<std::string> written = mixer.screenProgramDefines();
        EXPECT_EQ(std::count(written.begin(), written.end(), "MV_UNIFORM_MASK"), 0);
        // The output still shows the cleared mask, so it has to be drawn again before the screen
        // is compared with it.
        mixer.process();
        const Difference again = difference(shown(), output->image());
        EXPECT_LE(again.max, 1) << "after the mask was written: " << again;
    }
}

}  // namespace
