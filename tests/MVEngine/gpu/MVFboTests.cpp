/*
 * Checks framebuffers over textures and renderbuffers: what is bound while a block runs, what
 * comes back afterwards, what a clear records on its attachment, and when the pool reuses a GL
 * framebuffer. Typically a test makes an attachment, takes a framebuffer over it directly or from
 * the current context's pool, runs blocks through it, then compares the engine's record with what
 * GL reports. The tests work on the fixture's current context; those that override its extensions,
 * narrow its colour mask or make another context current undo that once the check is made.
 */
#include "MVEngine/gpu/MVFbo.h"

#include <opencv2/core.hpp>
#include <set>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderbuffer.h"

using namespace gputest;

namespace {

// Asks GL instead of the engine, so a test notices when the engine's record and the real binding
// part ways.
GLint boundFramebuffer() {
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return name;
}

cv::Rect viewport() {
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

// A view surface of a fixed size that keeps what is presented to it.
class TestDrawable : public MVRenderbufferDrawable {
public:
    explicit TestDrawable(cv::Size size) : size_(size) {}
    cv::Size drawableSize() const override { return size_; }
    void presentRenderbuffer(unsigned renderbuffer) override { presented.push_back(renderbuffer); }
    std::string description() const override { return "<TestDrawable>"; }
    std::vector<unsigned> presented;

private:
    cv::Size size_;
};

// The `context` used by the tests is inherited from the GPUTest base and is already current when a
// test body starts. GetParam() is the version passed to makeContext when a test needs a second
// context.
class MVFboTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVFboTest);

TEST_P(MVFboTest, BindingsNestAndRestoreFramebufferAndViewport) {
    MVGLPixelFormat rgba(MVGLPixelFormatRGBA8Unorm);
    auto a = MVFbo::fboWithTexture(MVGLTexture::make({16, 8}, rgba, true));
    auto b = MVFbo::fboWithTexture(MVMMTexture::make({4, 2}, rgba));
    // A viewport unlike the size of either framebuffer, so a leftover (0, 0, 16, 8) or (0, 0, 4,
    // 2) cannot pass for the restored one.
    glViewport(1, 2, 3, 4);
    GLint outside = boundFramebuffer();
    a->bindAndExecute([&] {
        EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(a->name()));
        EXPECT_EQ(viewport(), cv::Rect(0, 0, 16, 8));
        EXPECT_TRUE(a->bound());
        b->bindAndExecute([&] {
            EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(b->name()));
            EXPECT_EQ(viewport(), cv::Rect(0, 0, 4, 2));
            // Binding a bound framebuffer again changes nothing.
            b->bind();
            b->bindAndExecute([] {});
            // Had the repeated bind saved its state again, the previous framebuffer would now be b
            // itself and unbinding would not lead back to a.
            EXPECT_EQ(b->previousFramebuffer(), static_cast<GLint>(a->name()));
        });
        EXPECT_EQ(boundFramebuffer(), static_cast<GLint>(a->name()));
        EXPECT_EQ(viewport(), cv::Rect(0, 0, 16, 8));
    });
    EXPECT_EQ(boundFramebuffer(), outside);
    EXPECT_EQ(viewport(), cv::Rect(1, 2, 3, 4));
    EXPECT_FALSE(a->bound());
    EXPECT_FALSE(a->previousViewport().has_value());
    a->unbind();  // not bound: nothing happens
    EXPECT_EQ(boundFramebuffer(), outside);

    // A level's viewport is the level's size; the framebuffer's size is the base level's.
    auto levels = MVGLTexture::makeWithMaxMipmapLevel({256, 128}, rgba, 2);
    auto level2 = MVFbo::fboWithTexture(levels, 2);
    EXPECT_EQ(level2->size(), cv::Size2d(256, 128));
    // Level 2 halves the base size twice: 256 / 4 = 64 and 128 / 4 = 32.
    level2->bindAndExecute([&] { EXPECT_EQ(viewport(), cv::Rect(0, 0, 64, 32)); });
    EXPECT_THROW(MVFbo::fboWithTexture(levels, 3), MVInvalidArgumentException);
    EXPECT_THROW(MVFbo::fboWithTexture(nullptr), MVInvalidArgumentException);
}

TEST_P(MVFboTest, OutermostDrawsRunWithScissorOffAndTheirScreenFlag) {
    auto fbo = MVFbo::fboWithTexture(MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm)));
    // Both values are set to the opposite of what bindAndDraw must show inside its block;
    // otherwise the checks would pass without any switch.
    context->setScissorTestEnabled(true);
    context->setRenderingToScreen(true);
    fbo->bindAndDraw([&] {
        EXPECT_FALSE(context->scissorTestEnabled());
        EXPECT_FALSE(context->renderingToScreen());
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    });
    context->setRenderingToScreen(false);
    fbo->bindAndDrawOnScreen([&] {
        EXPECT_TRUE(context->renderingToScreen());
        EXPECT_FALSE(context->scissorTestEnabled());
    });
    EXPECT_TRUE(context->scissorTestEnabled());
    EXPECT_FALSE(context->renderingToScreen());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_THROW(fbo->bindAndDraw(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(fbo->bindAndExecute(nullptr), MVInvalidArgumentException);

    // A block that throws leaves the bindings as they were.
    GLint outside = boundFramebuffer();
    EXPECT_THROW(fbo->bindAndDraw([] { throw std::runtime_error("failed"); }), std::runtime_error);
    EXPECT_EQ(boundFramebuffer(), outside);
    // The bound state has to be cleared on the way out of an exception too, or the next bind would
    // count as a repeated one and change nothing.
    EXPECT_FALSE(fbo->bound());
}

TEST_P(MVFboTest, ThePoolHandsOutLivingFramebuffers) {
    auto texture = MVGLTexture::makeWithMaxMipmapLevel({8, 8}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), 1);
    auto pool = MVFboPool::currentPool();
    auto first = pool->fboWithTexture(texture);
    EXPECT_EQ(pool->fboWithTexture(texture, 0), first);
    EXPECT_NE(pool->fboWithTexture(texture, 1), first);
    // This drops the last strong reference, so the framebuffer goes away although its texture
    // lives on.
    first.reset();
    // Weakly held: a new framebuffer replaces the one that went away.
    auto second = pool->fboWithTexture(texture);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->level(), 0);
    EXPECT_TRUE(glIsFramebuffer(second->name()));

    MVFboAttachmentDescriptor descriptor(GL_TEXTURE_2D, 5, 2);
    // The expected value is the type, plus four times the name, plus 65536 times the level: 3553 +
    // 20 + 131072 = 134645.
    EXPECT_EQ(descriptor.hash(), static_cast<std::size_t>(GL_TEXTURE_2D + 20 + 2 * 65536));
    EXPECT_EQ(descriptor, MVFboAttachmentDescriptor(GL_TEXTURE_2D, 5, 2));
    EXPECT_NE(descriptor, MVFboAttachmentDescriptor(GL_TEXTURE_2D, 5, 1));
    EXPECT_CONTAINS(descriptor.description(), "type: 3553, name: 5, level: 2>");
}

TEST_P(MVFboTest, RenderTargetsTheDeviceCannotDrawIntoAreRefused) {
    auto half = MVGLTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA16Float), true);
    auto bytes = MVGLTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    // The empty set replaces what the device reports. Both textures exist by now, so a refusal can
    // only come from making the framebuffer; std::nullopt below drops the override again.
    context->setSupportedExtensions(std::set<std::string>{});
    try {
        MVFbo::fboWithTexture(half);
        ADD_FAILURE() << "a half-float target was accepted without half-float colour buffers";
    } catch (const MVGLException& e) {
        EXPECT_EQ(e.name(), kMVGLFboInvalidAttachmentException);
        EXPECT_EQ(
            e.reason(),
            "Given texture has a pixel format MVGLPixelFormatRGBA16Float, which is unsupported as a render target "
            "on this device");
    }
    EXPECT_NO_THROW(MVFbo::fboWithTexture(bytes));
    context->setSupportedExtensions(std::nullopt);
    EXPECT_NO_THROW(MVFbo::fboWithTexture(half));
}

TEST_P(MVFboTest, ClearingRecordsTheColourOnTexturesAndRenderbuffers) {
    auto texture = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFboPool::currentPool()->fboWithTexture(texture);
    fbo->clearWithColor({1, 0, 1, 1});
    EXPECT_EQ(fbo->fillColor(), (MVVector4{1, 0, 1, 1}));
    EXPECT_TRUE(sameImages(texture->image(), cv::Mat(4, 4, CV_8UC4, cv::Scalar(255, 0, 255, 255))));

    TestDrawable drawable({5, 3});
    auto renderbuffer = MVRenderbuffer::renderbufferWithDrawable(drawable);
    EXPECT_TRUE(renderbuffer->fillColor().isNull());
    EXPECT_FALSE(renderbuffer->generationID().empty());
    EXPECT_EQ(renderbuffer->size(), cv::Size2d(5, 3));
    EXPECT_EQ(renderbuffer->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    EXPECT_EQ(renderbuffer->attachmentType(), static_cast<unsigned>(GL_RENDERBUFFER));
    auto screen = MVFboPool::currentPool()->fboWithRenderbuffer(renderbuffer);
    EXPECT_EQ(MVFboPool::currentPool()->fboWithRenderbuffer(renderbuffer), screen);
    std::string generation = renderbuffer->generationID();
    screen->clearWithColor({0, 0, 0, 1});
    EXPECT_EQ(renderbuffer->fillColor(), (MVVector4{0, 0, 0, 1}));
    EXPECT_NE(renderbuffer->generationID(), generation);
    generation = renderbuffer->generationID();
    // The block draws nothing, yet the fill colour is forgotten and the ID renewed: the engine
    // does not look at what a block did, so after a draw it no longer claims a single known
    // colour.
    screen->bindAndDrawOnScreen([] {});
    EXPECT_TRUE(renderbuffer->fillColor().isNull());
    EXPECT_NE(renderbuffer->generationID(), generation);
    std::uint8_t pixel[4] = {1, 1, 1, 1};
    // (4, 2) is the far corner of the 5 x 3 storage, so the earlier black clear must have reached
    // the last column and row.
    screen->bindAndExecute([&] { glReadPixels(4, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel); });
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[3], 255);
    renderbuffer->present(drawable);
    EXPECT_EQ(drawable.presented, std::vector<unsigned>{renderbuffer->name()});

    // The renderbuffer's own binding nests like the framebuffer's.
    GLint before = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &before);
    // The inner call finds the renderbuffer already bound. If it saved that as the previous
    // binding, the outer call would end with the renderbuffer still bound.
    renderbuffer->bindAndExecute([&] { renderbuffer->bindAndExecute([] {}); });
    GLint after = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &after);
    EXPECT_EQ(before, after);

    TestDrawable empty({0, 0});
    std::string reason =
        reasonOf<MVInternalInconsistencyException>([&] { MVRenderbuffer::renderbufferWithDrawable(empty); });
    EXPECT_CONTAINS(reason, "Renderbuffer storage creation failed for drawable <TestDrawable>");
}

// A clear is a clear of every channel under an ambient colour mask, which it leaves as it was.
TEST_P(MVFboTest, ClearingWritesEveryChannelUnderAnAmbientColourMask) {
    auto texture = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFboPool::currentPool()->fboWithTexture(texture);
    // White first, so that every channel has to move from 255 to 0. If the second clear obeyed the
    // mask, only red would drop and the pixels would read 0, 255, 255, 255.
    fbo->clearWithColor({1, 1, 1, 1});
    auto context = MVGLContext::currentContext();
    context->setColorMask({true, false, false, false});
    fbo->clearWithColor({0, 0, 0, 0});
    EXPECT_EQ(context->colorMask(), (MVGLContextColorMask{true, false, false, false}));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && !mask[2] && !mask[3]);
    context->setColorMask({true, true, true, true});
    EXPECT_EQ(fbo->fillColor(), (MVVector4{0, 0, 0, 0}));
    EXPECT_TRUE(sameImages(texture->image(), cv::Mat(4, 4, CV_8UC4, cv::Scalar(0, 0, 0, 0))));
}

// Rectangles cleared to zero, through the direct texture clear where the context has it and
// through scissored clears where it is hidden: the same pixels, parts outside the attachment
// ignored, the rest untouched, in 8-bit and half-float textures, under an ambient scissor box that
// stays as it was.
TEST_P(MVFboTest, ClearingRectsToZeroTouchesOnlyTheirPixels) {
    // On the 32 x 24 image below, the first rectangle lies inside, the second is cut to (20, 10,
    // 12, 14), the third ends at x = -2 and misses the image, and the last touches the left edge.
    const std::vector<cv::Rect> rects{{2, 3, 5, 4}, {20, 10, 30, 30}, {-5, -5, 3, 3}, {0, 20, 4, 2}};
    const std::set<std::string> all = context->supportedExtensions();
    std::set<std::string> hidden = all;
    hidden.erase("GL_EXT_clear_texture");
    for (int type : {CV_8UC4, CV_16UC4}) {
        for (bool direct : {true, false}) {
            SCOPED_TRACE(testing::Message() << "type " << type << (direct ? " direct" : " scissored"));
            cv::Mat image(24, 32, type);
            // The lower bound of 1 leaves no channel at zero, so a pixel cleared by mistake always
            // differs from the expected image.
            cv::randu(image, 1, type == CV_8UC4 ? 255 : 0x3C00);
            auto texture = MVMMTexture::makeWithImage(image);
            auto fbo = MVFboPool::currentPool()->fboWithTexture(texture);
            fbo->clearWithColor({0.5f, 0.5f, 0.5f, 1});
            texture->load(image);
            // Taken after the load, so that a new ID later on is owed to clearRectsToZero and not
            // to filling the texture.
            const std::string generation = texture->generationID();
            cv::Mat expected = image.clone();
            // The intersection is empty for the rectangle that misses the image, and setTo on an
            // empty region does nothing.
            for (const cv::Rect& rect : rects) expected(rect & cv::Rect(0, 0, 32, 24)).setTo(0);

            context->setSupportedExtensions(direct ? all : hidden);
            context->setScissorTestEnabled(true);
            // This box would hide all but one pixel of the clears if the scissored path used it
            // instead of its own.
            context->setScissorBox({0, 0, 1, 1});
            fbo->clearRectsToZero(rects);
            EXPECT_TRUE(context->scissorTestEnabled());
            EXPECT_EQ(context->scissorBox(), cv::Rect2d(0, 0, 1, 1));
            context->setScissorTestEnabled(false);
            context->setSupportedExtensions(std::nullopt);

            EXPECT_NE(texture->generationID(), generation);
            EXPECT_TRUE(texture->fillColor().isNull());
            EXPECT_TRUE(sameImages(texture->image(), expected));
            fbo->clearRectsToZero({});
            fbo->clearRectsToZero({{40, 30, 5, 5}});
            EXPECT_TRUE(sameImages(texture->image(), expected)) << "nothing inside: nothing cleared";
        }
    }
}

TEST_P(MVFboTest, IncompleteFramebuffersRaiseTheirException) {
    // A texture made without storage cannot be drawn into: the framebuffer is incomplete.
    auto texture = MVGLTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), false);
    try {
        // GL reports completeness for a bound framebuffer with its attachment in place, so the
        // failure shows only after binding, and the failing path has that binding to undo.
        MVFbo::fboWithTexture(texture);
        ADD_FAILURE() << "a framebuffer over a texture without storage was made";
    } catch (const MVGLException& e) {
        EXPECT_EQ(e.name(), kMVGLFboCreationFailedException);
        EXPECT_CONTAINS(e.reason(), "Failed creating framebuffer (status: 0x8cd6");
    }
    // The failed creation leaves nothing bound.
    EXPECT_EQ(boundFramebuffer(), 0);
}

TEST_P(MVFboTest, UseOnAnotherContextFailsAnAssertion) {
    // Framebuffers are not shared, even within a share group.
    auto texture = MVGLTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    auto fbo = MVFbo::fboWithTexture(texture);
    // The sibling shares texture names but not framebuffer names: in it the same number could mean
    // another framebuffer or none, so the use must be refused before anything is bound.
    auto sibling = gputest::makeContext(GetParam(), context->sharegroup());
    MVGLContext::setCurrentContext(sibling);
    std::string reason = reasonOf<MVInternalInconsistencyException>([&] { fbo->bindAndExecute([] {}); });
    EXPECT_CONTAINS(reason, "context that made it");
    EXPECT_FALSE(fbo->bound());
    EXPECT_EQ(boundFramebuffer(), 0);
    MVGLContext::setCurrentContext(context);
    fbo->clearWithColor({1, 0, 0, 1});
    EXPECT_TRUE(sameImages(texture->image(), cv::Mat(4, 4, CV_8UC4, cv::Scalar(255, 0, 0, 255))));
}

TEST_P(MVFboTest, PooledFramebuffersAreReusedUntilTheirAttachmentGoes) {
    auto pool = MVFboPool::currentPool();
    auto texture = MVGLTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    // The returned framebuffer lives only to the end of this statement. Its GL framebuffer stays
    // behind, parked in the pool for this texture, which the count of 1 shows.
    unsigned framebuffer = pool->fboWithTexture(texture)->name();
    EXPECT_EQ(pool->parkedCount(), 1u);
    // Clears, reads and copies ask again: the same GL framebuffer comes back, still complete.
    texture->clearWithColor({1, 0, 0, 1});
    auto again = pool->fboWithTexture(texture);
    EXPECT_EQ(again->name(), framebuffer);
    EXPECT_EQ(pool->parkedCount(), 0u);
    again->bindAndDraw([&] { context->clearWithColor({0, 0, 1, 1}); });
    EXPECT_TRUE(sameImages(texture->image(), cv::Mat(4, 4, CV_8UC4, cv::Scalar(0, 0, 255, 255))));
    // Parks the framebuffer again, so that its deletion below is the pool's work and not that of a
    // live MVFbo.
    again.reset();
    // Another level is another framebuffer.
    auto mipmapped = MVGLTexture::makeWithMaxMipmapLevel({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), 1);
    // Both temporaries live to the end of the expression, so neither can be handed the other's
    // parked framebuffer.
    EXPECT_NE(pool->fboWithTexture(mipmapped, 1)->name(), pool->fboWithTexture(mipmapped, 0)->name());

    // The attachment's going releases its framebuffers, in the context that made them.
    EXPECT_TRUE(glIsFramebuffer(framebuffer));
    texture.reset();
    mipmapped.reset();
    // The framebuffers of both mipmapped levels were parked as well, so zero means that each
    // texture took its own along.
    EXPECT_EQ(pool->parkedCount(), 0u);
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
}

}  // namespace
