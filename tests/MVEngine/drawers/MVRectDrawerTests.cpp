/*
 * Draws small textures through the rectangle drawer into offscreen targets and compares the pixels
 * with pictures OpenCV builds from the same source. The first suite covers geometry, on-screen
 * orientation and the refusal of bad uniforms, textures and programs. The second gives the drawer
 * a render state of its own, disturbs the context's state beforehand, and checks both the
 * resulting pixels and that the context's values come back. Expected pictures in the first suite
 * are cut from the fixture's image, so source() has to run before they are built.
 */
#include "MVEngine/drawers/MVRectDrawer.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVSingleRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVProgram.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

using namespace gputest;

namespace {

class MVRectDrawerTest : public GPUTest {
protected:
    // Nearest filtering in both directions makes a draw copy texels unmixed, so the tests can ask
    // for identical images instead of allowing a tolerance.
    std::shared_ptr<MVTexture> source(cv::Size size) {
        image = randomImage(CV_8UC4, size, 21);
        auto texture = MVMMTexture::makeWithImage(image);
        texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
        texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
        return texture;
    }
    // Filled by source(). A second call replaces it, so it matches the latest texture only.
    cv::Mat image;
};
INSTANTIATE_GPU_TEST(MVRectDrawerTest);

TEST_P(MVRectDrawerTest, DrawsSourceRectanglesIntoTargetRectangles) {
    auto texture = source({8, 4});
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    auto target = MVMMTexture::make({8, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFbo::fboWithTexture(target);
    cv::Rect2d whole(0, 0, 8, 4);
    drawer->drawRect(whole, fbo, whole);
    EXPECT_TRUE(sameImages(target->image(), image));

    // The left half stretched over the whole target, as a nearest-neighbour resize does it.
    drawer->drawRect(whole, fbo, cv::Rect2d(0, 0, 4, 4));
    // Four source columns become eight, so column x of the result comes from source column x / 2,
    // rounded down.
    cv::Mat stretched;
    cv::resize(image(cv::Rect(0, 0, 4, 4)), stretched, cv::Size(8, 4), 0, 0, cv::INTER_NEAREST);
    EXPECT_TRUE(sameImages(target->image(), stretched));

    // A target rectangle leaves the rest of the framebuffer alone.
    fbo->clearWithColor({0, 0, 0, 0});
    // Source columns 4 to 7 and rows 2 to 3 land on target columns 2 to 5 and rows 1 to 2. The
    // size is unchanged, so the expected picture is a plain copy into a cleared one.
    drawer->drawRect(cv::Rect2d(2, 1, 4, 2), fbo, cv::Rect2d(4, 2, 4, 2));
    cv::Mat expected(4, 8, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    image(cv::Rect(4, 2, 4, 2)).copyTo(expected(cv::Rect(2, 1, 4, 2)));
    EXPECT_TRUE(sameImages(target->image(), expected));

    // On screen the image's first row is at the top, that is the framebuffer's last row.
    fbo->bindAndDrawOnScreen([&] { drawer->drawRectInFramebufferWithSize(whole, fbo->size(), whole); });
    // A flip code of 0 reverses the rows: source row 0 is expected in target row 3.
    cv::Mat flipped;
    cv::flip(image, flipped, 0);
    EXPECT_TRUE(sameImages(target->image(), flipped));
    // The on-screen draw must not leave the context with clockwise front faces, or later draws
    // would inherit the wrong winding.
    EXPECT_FALSE(context->clockwiseFrontFacingPolygons());
}

TEST_P(MVRectDrawerTest, ChecksProgramsTexturesAndUniforms) {
    auto texture = source({4, 4});
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    EXPECT_EQ(drawer->mandatoryUniforms(),
              (std::set<std::string>{"projection", "modelview", "texture", "sourceTexture"}));
    // This puts 2 on the whole diagonal, w included. It merely has to differ from the identity,
    // since nothing is drawn with it.
    glm::mat4 scale(2.0f);
    drawer->setUniform("modelview", valueWithGLKMatrix4(scale));
    EXPECT_EQ(GLKMatrix4Value(drawer->uniformForName("modelview")), scale);
    std::string reason =
        reasonOf<MVInternalInconsistencyException>([&] { drawer->setUniform("texcoord", pf::Value(1)); });
    EXPECT_CONTAINS(reason, "Uniform name cannot be position or texcoord");
    // The name sourceTexture belongs to the drawer's main texture, so it is refused as an
    // auxiliary one.
    EXPECT_THROW(drawer->setAuxiliaryTexture(texture, "sourceTexture"), MVInvalidArgumentException);
    EXPECT_THROW(drawer->setSourceTexture(nullptr), MVInvalidArgumentException);
    // A null framebuffer is an error here, while drawRotatedRect accepts one and draws nothing.
    EXPECT_THROW(drawer->drawRect({0, 0, 1, 1}, nullptr, {0, 0, 1, 1}), MVInvalidArgumentException);

    const char* bare =
        "precision mediump float; uniform sampler2D sourceTexture; varying highp vec2 vTexcoord;"
        "void main() { gl_FragColor = texture2D(sourceTexture, vTexcoord); }";
    // Passes texcoord through untransformed and so lacks the mandatory "texture" uniform. The
    // other three are declared and used by this pair of shaders, which makes the missing one the
    // reason for the refusal.
    const char* noTransform =
        "attribute vec4 position; attribute vec2 texcoord; uniform mat4 projection;"
        "uniform mat4 modelview; varying highp vec2 vTexcoord;"
        "void main() { vTexcoord = texcoord; gl_Position = projection * modelview * position; }";
    auto missing = MVProgram::programWithSources(noTransform, bare);
    reason = reasonOf<MVInvalidArgumentException>([&] { MVRectDrawer::drawerWithProgram(missing, texture); });
    EXPECT_CONTAINS(reason, "At least one of the required uniforms");
    auto passthrough =
        MVProgram::programWithSources(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source());
    reason = reasonOf<MVInvalidArgumentException>([&] {
        MVRectDrawer::drawerWithProgram(passthrough, texture, {{"mask", texture}});
    });
    EXPECT_CONTAINS(reason,
                    "At least one of the given auxiliary texture uniforms {(mask)} doesn't exist in the given program");
}

}  // namespace

namespace {

class MVRectDrawerRenderStateTest : public GPUTest3 {};

// A half-transparent picture drawn over a picture already in the target: the drawer's own state
// decides the result, whatever the owner left on the context, and the owner's state comes back.
TEST_F(MVRectDrawerRenderStateTest, DrawsInItsOwnStateUnderAnyAmbientStateAndRestoresIt) {
    // Colours are premultiplied, so no colour channel exceeds the alpha of 128.
    const cv::Mat picture(8, 8, CV_8UC4, cv::Scalar(100, 50, 0, 128));
    const cv::Mat background(8, 8, CV_8UC4, cv::Scalar(0, 80, 160, 255));
    auto texture = MVMMTexture::makeWithImage(picture);
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    const cv::Rect2d whole(0, 0, 8, 8);
    // Premultiplied source over: source + destination × (1 - 128/255).
    cv::Mat over;
    // Worked through, the channels are 100 + 0, 50 + 80 × 0.498, 0 + 160 × 0.498 and 128 + 255 ×
    // 0.498, which round to (100, 90, 80, 255).
    cv::addWeighted(picture, 1, background, 1 - 128.0 / 255, 0, over);
    struct Case {
        const char* name;
        MVRenderState state;
        cv::Mat expected;
    };
    const Case cases[] = {{"replace", MVRenderState::replace(), picture},
                          {"source over", MVRenderState::sourceOver(), over}};
    for (const auto& c : cases) {
        drawer->setRenderState(c.state);
        for (const auto& ambient : drawertest::hostileAmbientStates()) {
            SCOPED_TRACE(std::string(c.name) + " under " + ambient.name);
            // Source over reads what the target already holds, so a fresh background is needed per
            // ambient state; a reused target would accumulate the picture.
            auto target = MVMMTexture::makeWithImage(background);
            auto fbo = MVFbo::fboWithTexture(target);
            // The outer scope keeps one ambient state from leaking into the next round.
            context->executeAndPreserveState([&](MVGLContext& current) {
                ambient.set(current);
                // Taken after the ambient state is set, because that is the state the drawer has
                // to give back.
                const MVGLContextValues before = current.valuesForCurrentState();
                drawer->drawRect(whole, fbo, whole);
                EXPECT_TRUE(drawertest::sameState(current.valuesForCurrentState(), before));
            });
            // One step per channel is allowed for rounding in the blend.
            EXPECT_LE(drawertest::maximalDifference(target->image(), c.expected), 1);
        }
    }
}

// A scissor box in the state clips the draw; without one the framebuffer binding's scissor (off)
// applies. A block that throws still gets the state back.
TEST_F(MVRectDrawerRenderStateTest, ClipsToItsScissorBoxAndRestoresTheStateWhenTheBlockThrows) {
    auto texture = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    auto target = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(0, 0, 0, 255)));
    auto fbo = MVFbo::fboWithTexture(target);
    // The box covers columns 2 to 4 and rows 1 to 4, although the draw below asks for the whole
    // target.
    drawer->setRenderState(MVRenderState::replace().withScissorBox({2, 1, 3, 4}));
    drawer->drawRect({0, 0, 8, 8}, fbo, {0, 0, 8, 8});
    cv::Mat expected(8, 8, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    expected(cv::Rect(2, 1, 3, 4)).setTo(cv::Scalar(255, 255, 255, 255));
    EXPECT_EQ(drawertest::maximalDifference(target->image(), expected), 0);

    const MVGLContextValues before = context->valuesForCurrentState();
    // Nothing is drawn here: the scope sets blending and a scissor box, and the exception must
    // both reach the caller and leave neither behind.
    EXPECT_THROW(MVRenderState::sourceOver().withScissorBox({0, 0, 1, 1}).executeInScope([] {
        throw std::runtime_error("failed pass");
    }),
                 std::runtime_error);
    EXPECT_TRUE(drawertest::sameState(context->valuesForCurrentState(), before));
}

}  // namespace
