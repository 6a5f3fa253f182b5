/*
 * Checks the context's cache of GL state against GL itself, then context creation, the per-thread
 * record of the current context and the guard for the platform's context. Making a context current
 * loads the cache from GL; after that getters answer from the cache while setters update both, so
 * one helper changes values through the setters and another compares the cache with direct GL
 * queries. The fixture's tests start with their context current, which changing a value requires.
 * The last two tests make their own contexts and leave none current.
 */
#include "MVEngine/gpu/MVGLContext.h"

#include <cmath>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"

using namespace gputest;

namespace {

// The cache must agree with what GL reports for every value it holds.
void expectCacheAgreesWithGL(const MVGLContext& context) {
    // The queries go to whichever context is current on this thread, so the one passed in must be
    // that context. renderingToScreen is left out because GL has no such state.
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(static_cast<unsigned>(value), context.blendFunc().sourceRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(static_cast<unsigned>(value), context.blendFunc().destinationRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &value);
    EXPECT_EQ(static_cast<unsigned>(value), context.blendFunc().sourceAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &value);
    EXPECT_EQ(static_cast<unsigned>(value), context.blendFunc().destinationAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &value);
    EXPECT_EQ(value, context.blendEquation().equationRGB);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &value);
    EXPECT_EQ(value, context.blendEquation().equationAlpha);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(cv::Rect2d(box[0], box[1], box[2], box[3]), context.scissorBox());
    EXPECT_EQ(glIsEnabled(GL_BLEND) != 0, context.blendEnabled());
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE) != 0, context.faceCullingEnabled());
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) != 0, context.depthTestEnabled());
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) != 0, context.scissorTestEnabled());
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) != 0, context.stencilTestEnabled());
    EXPECT_EQ(glIsEnabled(GL_DITHER) != 0, context.ditheringEnabled());
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mask[i] != GL_FALSE, context.colorMask()[i]) << "colour mask " << i;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value == GL_CW, context.clockwiseFrontFacingPolygons());
    glGetIntegerv(GL_PACK_ALIGNMENT, &value);
    EXPECT_EQ(value, context.packAlignment());
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, context.unpackAlignment());
}

// Sets each value that sameValues compares to something other than GL's initial state, so that one
// left unrestored shows up. The context must be current.
void changeEverything(MVGLContext& context) {
    context.setBlendFunc({GL_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO});
    context.setBlendEquation({GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT});
    context.setScissorBox({3, 4, 20, 30});
    context.setColorMask({true, false, true, false});
    context.setBlendEnabled(true);
    context.setFaceCullingEnabled(true);
    context.setDepthTestEnabled(true);
    context.setScissorTestEnabled(true);
    context.setStencilTestEnabled(true);
    // GL starts with dithering enabled, unlike the other switches here, so a fixed `true` could
    // change nothing. Calling this helper twice therefore toggles it back.
    context.setDitheringEnabled(!context.ditheringEnabled());
    context.setClockwiseFrontFacingPolygons(true);
    context.setPackAlignment(1);
    context.setUnpackAlignment(8);
    context.setRenderingToScreen(true);
}

// Compares field by field, renderingToScreen included. A field added to MVGLContextValues has to
// be added here too, or a failure to restore it goes unnoticed.
bool sameValues(const MVGLContextValues& a, const MVGLContextValues& b) {
    return a.blendFunc == b.blendFunc && a.blendEquation == b.blendEquation && a.scissorBox == b.scissorBox &&
           a.colorMask == b.colorMask && a.renderingToScreen == b.renderingToScreen && a.blendEnabled == b.blendEnabled &&
           a.faceCullingEnabled == b.faceCullingEnabled && a.depthTestEnabled == b.depthTestEnabled &&
           a.scissorTestEnabled == b.scissorTestEnabled && a.stencilTestEnabled == b.stencilTestEnabled &&
           a.ditheringEnabled == b.ditheringEnabled &&
           a.clockwiseFrontFacingPolygons == b.clockwiseFrontFacingPolygons && a.packAlignment == b.packAlignment &&
           a.unpackAlignment == b.unpackAlignment;
}

class MVGLContextTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVGLContextTest);

TEST_P(MVGLContextTest, MakingCurrentLoadsTheCacheFromGLAndSettersKeepItInStep) {
    expectCacheAgreesWithGL(*context);
    changeEverything(*context);
    expectCacheAgreesWithGL(*context);
    EXPECT_TRUE(context->renderingToScreen());

    // State set behind the cache's back is seen once the context is made current again.
    glDisable(GL_BLEND);
    glScissor(1, 2, 3, 4);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    EXPECT_TRUE(context->blendEnabled());
    // The context is current already, yet the call still reloads the cache; an early return for
    // the same context would leave the old values in place.
    MVGLContext::setCurrentContext(context);
    EXPECT_FALSE(context->blendEnabled());
    EXPECT_EQ(context->scissorBox(), cv::Rect2d(1, 2, 3, 4));
    EXPECT_EQ(context->colorMask(), (MVGLContextColorMask{false, true, false, true}));
    expectCacheAgreesWithGL(*context);
}

TEST_P(MVGLContextTest, NestedPreservationRestoresCacheAndGL) {
    MVGLContextValues before = context->valuesForCurrentState();
    context->executeAndPreserveState([](MVGLContext& outer) {
        outer.setScissorBox({5, 6, 7, 8});
        outer.executeAndPreserveState([](MVGLContext& inner) {
            inner.setBlendEnabled(true);
            changeEverything(inner);
        });
        // The inner restore goes back to the state at the inner call, not to the one before the
        // outer, so the outer block's own box survives.
        EXPECT_EQ(outer.scissorBox(), cv::Rect2d(5, 6, 7, 8));
        EXPECT_FALSE(outer.blendEnabled());
        expectCacheAgreesWithGL(outer);
        EXPECT_EQ(outer.contextStackDepth(), 1u);
    });
    EXPECT_TRUE(sameValues(before, context->valuesForCurrentState()));
    EXPECT_EQ(context->contextStackDepth(), 0u);
    expectCacheAgreesWithGL(*context);
}

TEST_P(MVGLContextTest, ABlockThatThrowsLeavesItsChangesAndDropsItsSnapshot) {
    EXPECT_THROW(context->executeAndPreserveState([](MVGLContext& c) {
        // Blending starts off, so finding it on after the exception shows that the snapshot was
        // dropped without being applied.
        c.setBlendEnabled(true);
        throw std::runtime_error("failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(context->blendEnabled());
    EXPECT_EQ(context->contextStackDepth(), 0u);
}

TEST_P(MVGLContextTest, ScissorBoxIsStoredWithIntegralEdges) {
    // The edges are rounded, not the size, with halves going away from zero. In the second case
    // left 0.4 becomes 0 and right 0.4 + 10.2 = 10.6 becomes 11, so the width is 11. In the third,
    // x from -0.5 to 0.5 becomes -1 to 1, width 2, while y from -1.5 to -0.5 becomes -2 to -1,
    // height 1.
    struct Case {
        cv::Rect2d given, stored;
    } cases[] = {
        {{0.5, 0.5, 10, 10}, {1, 1, 10, 10}},
        {{0.4, 0, 10.2, 5}, {0, 0, 11, 5}},
        {{-0.5, -1.5, 1, 1}, {-1, -2, 2, 1}},
        {{2, 3, 4, 5}, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        context->setScissorBox(c.given);
        EXPECT_EQ(context->scissorBox(), c.stored) << c.given;
    }
}

TEST_P(MVGLContextTest, AlignmentsMustBeOneOfTheAllowedValues) {
    context->setPackAlignment(8);
    std::string reason = reasonOf<MVInvalidArgumentException>([&] { context->setPackAlignment(3); });
    EXPECT_CONTAINS(reason, "Given alignment '3' is not one of the allowed values");
    // The refused 3 never reached the cache: this check comes before the store, the reverse of the
    // current-context check in the next test.
    EXPECT_EQ(context->packAlignment(), 8);
    EXPECT_THROW(context->setUnpackAlignment(0), MVInvalidArgumentException);
    // An unchanged value is not even checked.
    context->setPackAlignment(8);
}

TEST_P(MVGLContextTest, SettersOnAContextThatIsNotCurrent) {
    auto other = makeContext(GetParam(), context->sharegroup());
    // Unchanged values make no GL call and no check.
    other->setBlendEnabled(other->blendEnabled());
    std::string reason = reasonOf<MVInternalInconsistencyException>([&] { other->setBlendEnabled(true); });
    EXPECT_CONTAINS(reason, "Trying to modify context while not set as current context");
    // The value is stored before the check.
    EXPECT_TRUE(other->blendEnabled());
    // After the refused setter the cache of `other` may differ from its GL state until it is made
    // current, which reloads it. Preserving state is refused even for an empty block.
    EXPECT_THROW(other->executeAndPreserveState([](MVGLContext&) {}), MVInternalInconsistencyException);
    EXPECT_FALSE(other->isSetAsCurrentContext());
    EXPECT_TRUE(context->isSetAsCurrentContext());
}

TEST_P(MVGLContextTest, VersionBranchesAndCapabilities) {
    int branch = 0;
    context->executeForOpenGLES2([&] { branch = 2; }, [&] { branch = 3; });
    EXPECT_EQ(branch, static_cast<int>(GetParam()));
    // Whichever version runs, one of these two calls passes null for the branch that would not be
    // taken, so both blocks are checked before one is chosen.
    EXPECT_THROW(context->executeForOpenGLES2(nullptr, [] {}), MVInvalidArgumentException);
    EXPECT_THROW(context->executeForOpenGLES2([] {}, nullptr), MVInvalidArgumentException);
    EXPECT_THROW(context->executeAndPreserveState(nullptr), MVInvalidArgumentException);

    EXPECT_GT(context->maxTextureSize(), 0);
    EXPECT_GT(context->maxTextureUnits(), 0);
    EXPECT_TRUE(context->canRenderToHalfFloatTextures());
    // An OpenGL ES 2 device has no float colour buffers: the extension needs OpenGL ES 3.
    EXPECT_EQ(context->canRenderToFloatTextures(), GetParam() == 3);
    EXPECT_TRUE(context->supportsRGTextures());

    // Two-channel textures are core in OpenGL ES 3 and an extension before.
    context->setSupportedExtensions(std::set<std::string>{});
    EXPECT_EQ(context->supportsRGTextures(), GetParam() == 3);
    EXPECT_FALSE(context->canRenderToHalfFloatTextures());
    context->setSupportedExtensions(std::nullopt);
    EXPECT_TRUE(context->canRenderToHalfFloatTextures());
    context->setMaxTextureSize(7);
    EXPECT_EQ(context->maxTextureSize(), 7);
    // Zero lifts the override instead of setting a limit of 0, so the real size is reported again.
    context->setMaxTextureSize(0);
    EXPECT_GT(context->maxTextureSize(), 7);
}

TEST_P(MVGLContextTest, ClearingKeepsTheClearColour) {
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The channels compared below differ from the colour being cleared to (0.25 against 1, 0.75
    // against 0), so a clear colour left behind would show.
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    context->clearWithColor({1, 0, 0, 1});
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    std::uint8_t pixel[4];
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

TEST(MVGLContextCreation, VersionsAndThreads) {
    // The limit is static and governs contexts made later, so it has to be lifted with
    // std::nullopt before the version 3 checks. Under it an explicit request for 3 gives null,
    // while make() settles for 2.
    pf::GLContext::setAPILimit(pf::GLRenderingAPI::OpenGLES2);
    EXPECT_EQ(MVGLContext::makeWithVersion(nullptr, 3), nullptr);
    EXPECT_EQ(MVGLContext::make()->version(), 2u);
    pf::GLContext::setAPILimit(std::nullopt);
    EXPECT_EQ(MVGLContext::makeWithVersion(nullptr, 4), nullptr);
    EXPECT_EQ(MVGLContext::make()->version(), 3u);

    auto context = MVGLContext::make();
    EXPECT_NE(context->fboPool(), nullptr);
    EXPECT_EQ(MVGLContext::currentContext(), nullptr);
    EXPECT_EQ(MVFboPool::currentPool(), nullptr);
    MVGLContext::setCurrentContext(context);
    EXPECT_EQ(MVGLContext::currentContext(), context);
    EXPECT_EQ(MVFboPool::currentPool(), context->fboPool());
    // Each thread has its own record, and a context cannot be current on two threads.
    onOtherThread([&] {
        EXPECT_EQ(MVGLContext::currentContext(), nullptr);
        std::string reason =
            reasonOf<MVInternalInconsistencyException>([&] { MVGLContext::setCurrentContext(context); });
        EXPECT_CONTAINS(reason, "Failed to set context as current context");
        // The record was written before the platform refused.
        EXPECT_EQ(MVGLContext::currentContext(), context);
        // Clears the record that the refused call left on this thread. The main thread's record is
        // separate and still holds the context.
        MVGLContext::setCurrentContext(nullptr);
    });
    EXPECT_EQ(MVGLContext::currentContext(), context);
    MVGLContext::setCurrentContext(nullptr);
    EXPECT_EQ(MVGLContext::currentContext(), nullptr);
    EXPECT_EQ(pf::GLContext::currentContext(), nullptr);
}

TEST(MVGLContextGuard, RestoresThePlatformContext) {
    auto first = MVGLContext::make();
    auto second = MVGLContext::make(first->sharegroup());
    MVGLContext::setCurrentContext(first);
    {
        auto guard = MVGLContextGuard::contextGuardForCurrentContext();
        EXPECT_EQ(guard->guardedContext(), first->context());
        // Goes past MVGLContext, so only the platform's context changes; the guard puts the first
        // one back when it leaves scope.
        EXPECT_TRUE(pf::GLContext::setCurrentContext(second->context()).ok());
    }
    EXPECT_EQ(pf::GLContext::currentContext(), first->context());
    // The engine's record is left alone.
    EXPECT_EQ(MVGLContext::currentContext(), first);
    MVGLContext::setCurrentContext(nullptr);
    {
        // A guard over null restores the absence of a context instead of doing nothing, so the
        // second context is no longer current after the scope.
        MVGLContextGuard guard(nullptr);
        EXPECT_TRUE(pf::GLContext::setCurrentContext(second->context()).ok());
    }
    EXPECT_EQ(pf::GLContext::currentContext(), nullptr);
}

}  // namespace
