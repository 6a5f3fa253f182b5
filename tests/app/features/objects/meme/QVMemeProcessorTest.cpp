#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVQuadCopyProcessor.h"
#include "MVKit/MVException.h"
#include "app/features/objects/QVObjectsFeatureClasses.h"
#include "app/features/objects/meme/QVMemeProcessor.h"
#include "app/features/objects/meme/QVMemeText.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/app/vg/rendering/QVVGRenderingTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVMemeProcessorTest_ {

std::shared_ptr<QVMemeProcessor> memeProcessorOfSize(cv::Size size, const cv::Mat& photo = {}) {
    auto input = photo.empty() ? MVTexture::byteRGBATextureWithSize(cv::Size2d(size)) : MVMMTexture::makeWithImage(photo);
    if (photo.empty()) input->clearWithColor(MVVector4{0.2f, 0.3f, 0.4f, 1});
    auto output = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    return std::make_shared<QVMemeProcessor>(input, output);
}

void expectRect(const pf::Rect& actual, const pf::Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

}  // namespace QVMemeProcessorTest_
}  // namespace

using namespace QVMemeProcessorTest_;

class QVMemeProcessorTest : public gputest::GPUTest3 {};

// Captions placed on a 1000 × 800 output, worked by hand: margin 40; aspect ratio 4 at factor 1 is
// 800 × 200 at (100, 40), the bottom one at (100, 560), its texture 880 × 220; aspect ratio 10 is
// bounded by the width (920 × 92 at x = 40); factor 0 gives 3 % of the height.
TEST_F(QVMemeProcessorTest, PlacementFollowsTheWorkedExamples) {
    auto processor = memeProcessorOfSize({1000, 800});
    expectRect(processor->renderQuadRectForHeightFactor(1, 4), pf::Rect::make(100, 40, 800, 200));
    expectRect(processor->renderQuadRectForHeightFactor(1, 10), pf::Rect::make(40, 40, 920, 92));
    EXPECT_NEAR(processor->renderQuadRectForHeightFactor(0, 4).height(), 24, 1e-9);
    EXPECT_NEAR(processor->renderQuadRectForHeightFactor(0.5, 4).height(), 112, 1e-9);
    pf::Size render{800, 200};
    EXPECT_EQ(QVMemeProcessor::textureSizeForRenderSize(render, 0), cv::Size2d(880, 220));
    EXPECT_EQ(render, (pf::Size{800, 200}));
    EXPECT_EQ(QVMemeProcessor::textureSizeForRenderSize(render, 4096), cv::Size2d(880, 220));

    // The real captions: the bottom one mirrors the top one about the middle.
    auto top = processor->topTextProvider()->memeText();
    auto bottom = processor->bottomTextProvider()->memeText();
    ASSERT_TRUE(top && bottom && top->quad() && bottom->quad());
    const pf::Rect t = top->quad()->boundingRect(), b = bottom->quad()->boundingRect();
    EXPECT_NEAR(t.minY(), 40, 1e-6);
    EXPECT_NEAR(b.maxY(), 760, 1e-6);
    EXPECT_NEAR(t.width() / t.height(), top->aspectRatio(), 1e-9);
    EXPECT_NEAR(t.midX(), 500, 1e-6);
    const pf::Size quadSize = QVMemeProcessor::sizeOfRectangularQuad(*top->quad());
    EXPECT_EQ(processor->topTextTexture()->size(),
              cv::Size2d(std::ceil(1.1 * quadSize.width - 1e-9), std::ceil(1.1 * quadSize.height - 1e-9)));
    EXPECT_THROW(processor->renderQuadForMemeText(QVMemeText::memeWithText("X")), MVInvalidArgumentException);
    EXPECT_THROW(processor->updateMemeText(nullptr), MVInvalidArgumentException);
}

// A caption texture never exceeds the context's maximal texture size: for a wide photo it is
// scaled down in proportion, margin included, and the screen still lands it on the caption.
TEST_F(QVMemeProcessorTest, CaptionTexturesFitTheMaximalTextureSize) {
    pf::Size render{3920, 98};
    const cv::Size2d capped = QVMemeProcessor::textureSizeForRenderSize(render, 2048);
    EXPECT_LE(capped.width, 2048);
    EXPECT_NEAR(capped.width / capped.height, 3920.0 / 98, 1.0) << "to the rounding of a short side";
    EXPECT_NEAR(render.width / render.height, 40, 1e-9);
    EXPECT_NEAR(capped.width / render.width, 1.1, 1e-3);

    auto context = MVGLContext::currentContext();
    ASSERT_TRUE(context);
    context->setMaxTextureSize(1024);
    auto processor = memeProcessorOfSize({1200, 200});
    processor->setTopTextString("A CAPTION MUCH WIDER THAN IT IS HIGH");
    const auto& texture = processor->topTextTexture();
    ASSERT_TRUE(texture);
    EXPECT_LE(texture->size().width, 1024);
    auto top = processor->topTextProvider()->memeText();
    const pf::Size quad = QVMemeProcessor::sizeOfRectangularQuad(*top->quad());
    EXPECT_NEAR(texture->size().width / texture->size().height, quad.width / quad.height, 0.05 * quad.width / quad.height);
    auto landing = QVMemeProcessor::outputQuadForTextureOfMemeText(*top, *texture);
    ASSERT_TRUE(landing);
    EXPECT_NEAR(landing->center().x, top->quad()->center().x, 1e-6);
    EXPECT_NEAR(landing->boundingRect().width() / quad.width, 1.1, 0.01);
    context->setMaxTextureSize(0);
}

// Stroke widths follow the line height; a size change moves one caption and keeps its texture;
// a string change rebuilds that caption's texture only and both copy processors; factors out of
// their range are refused and leave the value; presentable values cut to whole percent.
TEST_F(QVMemeProcessorTest, StringsRebuildCaptionsAndSizesOnlyMoveThem) {
    auto processor = memeProcessorOfSize({1000, 800});
    processor->setTopTextString("TWO\nLINES");
    auto top = processor->topTextProvider()->memeText();
    const pf::Point v0 = top->quad()->v0(), v3 = top->quad()->v3();
    EXPECT_NEAR(top->strokeWidth(), 0.05 * std::hypot(v3.x - v0.x, v3.y - v0.y) / 2, 1e-9);

    const auto topTexture = processor->topTextTexture(), bottomTexture = processor->bottomTextTexture();
    const auto bottomCopy = processor->bottomTextCopyProcessor();
    const auto topQuad = top->quad()->copy();
    auto bottom = processor->bottomTextProvider()->memeText();
    const double bottomHeight = bottom->quad()->boundingRect().height();
    processor->setMemeBottomTextHeightFactor(0.5);
    EXPECT_EQ(processor->bottomTextTexture(), bottomTexture);
    EXPECT_EQ(processor->bottomTextCopyProcessor(), bottomCopy);
    EXPECT_LT(bottom->quad()->boundingRect().height(), bottomHeight);
    EXPECT_NEAR(bottom->quad()->boundingRect().maxY(), 760, 1e-6);
    EXPECT_TRUE(top->quad()->isEqual(*topQuad));
    EXPECT_EQ(processor->presentableMemeBottomTextHeightFactor(), "50");
    EXPECT_EQ(processor->presentableMemeTopTextHeightFactor(), "100");
    processor->setMemeTopTextHeightFactor(0.339);
    EXPECT_EQ(processor->presentableMemeTopTextHeightFactor(), "33");

    processor->setBottomTextString("NEW");
    EXPECT_EQ(processor->topTextTexture(), topTexture);
    EXPECT_NE(processor->bottomTextTexture(), bottomTexture);
    EXPECT_NE(processor->bottomTextCopyProcessor(), bottomCopy);
    EXPECT_TRUE(processor->topTextCopyProcessor() && processor->bottomTextCopyProcessor());

    const std::string reason =
        gputest::reasonOf<MVInvalidArgumentException>([&] { processor->setMemeTopTextHeightFactor(1.5); });
    EXPECT_NE(reason.find("memeTopTextHeightFactor <= self.maxMemeTopTextHeightFactor"), std::string::npos) << reason;
    EXPECT_DOUBLE_EQ(processor->memeTopTextHeightFactor(), 0.339);
    EXPECT_THROW(processor->setMemeBottomTextHeightFactor(-0.1), MVInvalidArgumentException);

    // An empty caption has no lines and keeps the stroke width 0.
    processor->setTopTextString("");
    EXPECT_EQ(processor->topTextProvider()->memeText()->strokeWidth(), 0);
}

// The placeholders count as no change whatever the sizes; a caption of the user's does not.
TEST_F(QVMemeProcessorTest, ThePlaceholdersAloneAreThePassthroughState) {
    auto processor = memeProcessorOfSize({300, 200});
    EXPECT_EQ(processor->topTextString(), QVMemeProcessor::defaultMemeText());
    EXPECT_EQ(QVMemeProcessor::defaultMemeText(), "LONG PRESS TO EDIT");
    EXPECT_TRUE(processor->atPassthroughState());
    processor->setMemeTopTextHeightFactor(0.2);
    EXPECT_TRUE(processor->atPassthroughState());
    processor->setTopTextString("");
    EXPECT_FALSE(processor->atPassthroughState());
    EXPECT_FALSE(processor->topTextProvider()->containsPoint({150, 20}));
    EXPECT_TRUE(processor->topTextProvider()->noAutomaticSelectionUponInsertion());
}

// The screen frame is the photo with the two caption textures composited over it by
// premultiplied source-over: Cairo's OVER of the same pixels at the same places. A hostile
// ambient blend state neither changes the frame nor is lost. The result path draws the vector
// captions at the output's resolution over a copy of the photo, and matches the screen frame.
TEST_F(QVMemeProcessorTest, TheScreenCompositesTheCaptionTexturesOverThePhoto) {
    QVObjectsFeaturesRegisterClasses();
    const cv::Size size(640, 480);
    const cv::Mat photo = vgrendertest::photo(size, "photos/building.jpg");
    auto processor = memeProcessorOfSize(size, photo);
    processor->setTopTextString("TOP LINE");
    processor->setBottomTextString("AND THE BOTTOM");

    auto screen = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    auto fbo = MVFbo::fboWithTexture(screen);
    auto context = MVGLContext::currentContext();
    const MVGLContextBlendFunc hostile{1, 1, 1, 1};  // GL_ONE everywhere: additive
    context->setBlendEnabled(true);
    context->setBlendFunc(hostile);
    fbo->bindAndDrawOnScreen([&] {
        processor->processToFramebufferWithSize(cv::Size2d(size), cv::Rect2d(0, 0, size.width, size.height));
    });
    EXPECT_TRUE(context->blendEnabled());
    EXPECT_EQ(context->blendFunc().sourceRGB, hostile.sourceRGB);
    EXPECT_EQ(context->blendFunc().destinationRGB, hostile.destinationRGB);
    context->setBlendEnabled(false);
    cv::Mat shown;
    cv::flip(screen->image(), shown, 0);  // the screen's first row is the framebuffer's last

    // Cairo: each caption texture placed on its landing rectangle, OVER the photo.
    auto target = vgrendertest::cairoSurfaceWithImage(photo);
    cairo_t* cr = cairo_create(target.get());
    for (const auto& provider : {processor->topTextProvider(), processor->bottomTextProvider()}) {
        const auto& texture = provider == processor->topTextProvider() ? processor->topTextTexture()
                                                                      : processor->bottomTextTexture();
        auto landing = QVMemeProcessor::outputQuadForTextureOfMemeText(*provider->memeText(), *texture);
        ASSERT_TRUE(landing);
        const pf::Rect r = landing->boundingRect();
        auto layer = vgrendertest::cairoSurfaceWithImage(texture->image());
        cairo_save(cr);
        cairo_translate(cr, r.minX(), r.minY());
        cairo_scale(cr, r.width() / texture->size().width, r.height() / texture->size().height);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr, layer.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    const cv::Mat reference = vgrendertest::imageWithCairoSurface(target.get());
    if (std::getenv("QV_MEME_DUMP")) {
        cv::imwrite("/tmp/meme_shown.png", shown);
        cv::imwrite("/tmp/meme_reference.png", reference);
    }
    const auto difference = vgrendertest::imageDifference(shown, reference, 3);
    EXPECT_LT(difference.pixelsAbove, size.area() / 200) << "largest " << difference.maximum;
    // Away from the captions the photo shows untouched.
    const auto untouched = vgrendertest::imageDifference(shown, photo, 1, [&](int, int y) { return y > 200 && y < 280; });
    EXPECT_EQ(untouched.pixelsAbove, 0);
    // The captions did draw: white glyphs and black outlines.
    EXPECT_GT(vgrendertest::imageDifference(shown, photo, 40).pixelsAbove, 1000);

    processor->process();
    const cv::Mat result = processor->output()->image();
    const auto resultDifference = vgrendertest::imageDifference(result, shown, 24);
    // The vector captions and their resampled textures differ only along the glyphs' edges.
    EXPECT_LT(resultDifference.pixelsAbove, size.area() / 40) << "largest " << resultDifference.maximum;
    const auto resultUntouched =
        vgrendertest::imageDifference(result, photo, 0, [&](int, int y) { return y > 200 && y < 280; });
    EXPECT_EQ(resultUntouched.pixelsAbove, 0);
}
