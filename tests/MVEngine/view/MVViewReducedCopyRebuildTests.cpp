// The canvas's reduced copy redrawn on the GPU queue after its content changed all over: the copy
// drawn last shows until the queue's is complete, which then equals the copy a frame draws itself.

#include <array>
#include <future>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/view/MVView.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/render/RenderServer.h"
#include "tests/MVEngine/view/MVViewTestSupport.h"

using namespace viewtest;

namespace {

double largestChannelDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double largest = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return largest;
}

class MVViewReducedCopyRebuildTest : public MVViewTest {
protected:
    void SetUp() override {
        MVViewTest::SetUp();
        queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
        ASSERT_TRUE(queue);
        ASSERT_EQ(MVGPUQueue::injectedQueueForCurrentSharegroup(), queue) << "the queue shares the canvas's group";
    }
    // Holds the queue until the returned promise is set.
    std::shared_ptr<std::promise<void>> holdQueue() {
        auto release = std::make_shared<std::promise<void>>();
        queue->runAsync([future = release->get_future().share()] { future.wait(); });
        return release;
    }
    // The screen as the canvas's frames draw the reduced copy themselves.
    cv::Mat drawnByTheFrame(const char* name) {
        canvas->setRebuildsReducedCopyOnGPUQueue(false);
        const cv::Mat full = drawnInFull(name);
        canvas->setRebuildsReducedCopyOnGPUQueue(true);
        return full;
    }
    std::shared_ptr<MVGPUQueue> queue;
};

// A photo under fine vertical stripes (a light column in three), which any other weighing of
// texels in the reduction shows.
cv::Mat detailed(cv::Size size, int seed) {
    cv::Mat stripes(size, CV_8UC4, cv::Scalar(30, 30, 30, 255));
    for (int x = seed % 3; x < size.width; x += 3) stripes.col(x).setTo(cv::Scalar(230, 230, 230, 255));
    cv::Mat image;
    cv::addWeighted(proctest::photoLikeImage(size, seed), 0.5, stripes, 0.5, 0, image);
    return image;
}

void paintWholeContent(const std::shared_ptr<MVTexture>& texture, const cv::Mat& image) {
    MVRectDrawer::drawerWithSourceTexture(MVMMTexture::makeWithImage(image))
        ->drawRect({{0, 0}, texture->size()}, MVFbo::fboWithTexture(texture),
                   {0, 0, double(image.cols), double(image.rows)});
}

// Both kinds of change all over: the content drawn anew where no rectangle declares it, and a new
// texture of the same size; then a declared change while the queue works, which the new copy
// follows without another redraw. Shown at the fit (deeper levels) and at 0.3 (the second level).
TEST_F(MVViewReducedCopyRebuildTest, TheLastCopyShowsUntilTheQueuesCopyIsCompleteThenTheNewOne) {
    const cv::Size size(4000, 3000);
    setUpCanvas(detailed(size, 3));
    canvas->setRebuildsReducedCopyOnGPUQueue(true);
    for (const double zoom : {750.0 / 4000, 0.3}) {
        canvas->navigationView()->zoomToRect({200, 100, 750 / zoom, 1334 / zoom}, false);
        frame();
        ASSERT_NEAR(canvas->zoomScale(), zoom, 1e-9);
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << (kind == 0 ? ", drawn over" : ", new texture"));
            const cv::Mat before = screenshot("canvas_rebuild_before");
            auto release = holdQueue();
            const cv::Mat next = detailed(size, 20 + kind + int(zoom * 100));
            if (kind == 0) {
                paintWholeContent(canvas->contentTexture(), next);
                canvas->setNeedsDisplay();
            } else {
                canvas->replaceContentWith(MVMMTexture::makeWithImage(next));
                canvas->setNeedsDisplay();
            }
            frame();
            EXPECT_TRUE(canvas->isRebuildingReducedCopy());
            EXPECT_EQ(largestChannelDifference(screenshot("canvas_rebuild_waiting"), before), 0)
                << "the last copy shows";
            // No frame is due, yet what waits for a settled screen must not take this one.
            EXPECT_FALSE(pf::RenderServer::shared().isSettled()) << "the new copy is awaited";
            // A declared change meanwhile.
            auto patch = MVMMTexture::makeWithImage(solid({8, 8}, {255, 0, 0, 255}));
            const cv::Rect2d patched(1801, 1203, 120, 90);
            MVRectDrawer::drawerWithSourceTexture(patch)->drawRect(
                patched, MVFbo::fboWithTexture(canvas->contentTexture()), {0, 0, 1, 1});
            canvas->contentDidChangeInRect(patched);
            frame();
            EXPECT_EQ(largestChannelDifference(screenshot("canvas_rebuild_still_waiting"), before), 0);

            release->set_value();
            ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !canvas->isRebuildingReducedCopy(); }, 30))
                << "the queue's copy came back";
            frame();
            EXPECT_FALSE(canvas->isRebuildingReducedCopy()) << "the copy accounts for the declared change";
            EXPECT_FALSE(pf::RenderServer::shared().isAwaitingPictures());
            const cv::Mat after = screenshot("canvas_rebuild_after");
            EXPECT_GT(largestChannelDifference(after, before), 60) << "the new content shows";
            EXPECT_LE(largestChannelDifference(after, drawnByTheFrame("canvas_rebuild_reference")), 1);
        }
    }
}

// A new texture of another size (an accepted collage over the photo): no copy of that size exists to
// show meanwhile, so the content itself shows, unreduced, until the queue has made and drawn levels
// of its size; then the canvas shows them, as a frame drawing the copy itself shows it.
TEST_F(MVViewReducedCopyRebuildTest, ANewTextureOfAnotherSizeShowsItselfUntilTheQueuesLevelsOfItsSize) {
    setUpCanvas(detailed({4000, 3000}, 3));
    canvas->setRebuildsReducedCopyOnGPUQueue(true);
    frame();
    ASSERT_LT(canvas->zoomScale(), 0.5) << "the canvas shows a reduced copy";
    const cv::Mat before = screenshot("canvas_resize_before");
    auto release = holdQueue();
    const cv::Mat next = detailed({3000, 3000}, 40);
    canvas->replaceContentWith(MVMMTexture::makeWithImage(next));
    canvas->setNeedsDisplay();
    frame();
    EXPECT_TRUE(canvas->isRebuildingReducedCopy()) << "the levels of the new size are made on the queue";
    EXPECT_FALSE(pf::RenderServer::shared().isSettled()) << "the new copy is awaited";
    const cv::Mat waiting = screenshot("canvas_resize_waiting");
    EXPECT_GT(largestChannelDifference(waiting, before), 60) << "the new content shows, not the old copy";

    release->set_value();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !canvas->isRebuildingReducedCopy(); }, 30))
        << "the queue's copy came back";
    frame();
    EXPECT_FALSE(pf::RenderServer::shared().isAwaitingPictures());
    const cv::Mat after = screenshot("canvas_resize_after");
    EXPECT_LE(largestChannelDifference(after, drawnByTheFrame("canvas_resize_reference")), 1);
    EXPECT_GT(largestChannelDifference(after, waiting), 20) << "the reduced copy replaced the unreduced content";
}

// The GL state of the queue's context as the rebuild's passes could change it, read from GL.
struct QueueGLState {
    std::array<GLboolean, 4> enabled{};  // blending, scissor test, face culling, depth test
    std::array<GLint, 4> blendFunc{}, scissorBox{}, viewport{};
    std::array<GLboolean, 4> colorMask{};
    GLint activeUnit = 0, unit0Texture = 0, unit3Texture = 0, unit0Sampler = 0, program = 0, arrayBuffer = 0,
          framebuffer = 0, vertexArray = 0;
    bool operator==(const QueueGLState&) const = default;

    static QueueGLState read() {
        QueueGLState state;
        const GLenum capabilities[] = {GL_BLEND, GL_SCISSOR_TEST, GL_CULL_FACE, GL_DEPTH_TEST};
        for (int i = 0; i < 4; ++i) state.enabled[i] = glIsEnabled(capabilities[i]);
        glGetIntegerv(GL_BLEND_SRC_RGB, &state.blendFunc[0]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &state.blendFunc[1]);
        glGetIntegerv(GL_BLEND_DST_RGB, &state.blendFunc[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &state.blendFunc[3]);
        glGetIntegerv(GL_SCISSOR_BOX, state.scissorBox.data());
        glGetIntegerv(GL_VIEWPORT, state.viewport.data());
        glGetBooleanv(GL_COLOR_WRITEMASK, state.colorMask.data());
        glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeUnit);
        glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &state.framebuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &state.vertexArray);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.unit0Texture);
        glGetIntegerv(GL_SAMPLER_BINDING, &state.unit0Sampler);
        glActiveTexture(GL_TEXTURE3);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &state.unit3Texture);
        glActiveTexture(static_cast<GLenum>(state.activeUnit));
        return state;
    }
};

// The queue's context left by earlier work in a hostile state: blending on with a function that
// darkens, the scissor test on around a corner, green and alpha masked, back faces culled, a
// nearest sampler and other textures bound, another unit active, a program, a buffer, a
// framebuffer and a viewport of its own. The new copy is still the frame's own, and the state is
// as it was, in GL and in the context's record of it, once the copy is drawn.
TEST_F(MVViewReducedCopyRebuildTest, TheQueuesGLStateNeitherReachesTheCopyNorChanges) {
    setUpCanvas(detailed({4000, 3000}, 6));
    canvas->setRebuildsReducedCopyOnGPUQueue(true);
    frame();
    QueueGLState hostile, before;
    GLuint names[5] = {0, 0, 0, 0, 0};  // two textures, a sampler, a buffer, a framebuffer
    std::shared_ptr<MVProgram> program;
    MVGLContextValues recorded;
    ASSERT_TRUE(queue->runSyncIfNotPaused([&] {
        auto context = MVGLContext::currentContext();
        before = QueueGLState::read();
        recorded = context->valuesForCurrentState();
        context->setBlendEnabled(true);
        context->setBlendFunc({GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE});
        context->setScissorTestEnabled(true);
        context->setScissorBox({0, 0, 8, 8});
        context->setColorMask({true, false, true, false});
        context->setFaceCullingEnabled(true);
        context->setClockwiseFrontFacingPolygons(true);
        glGenTextures(2, names);
        glGenSamplers(1, &names[2]);
        glSamplerParameteri(names[2], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(names[2], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenBuffers(1, &names[3]);
        glGenFramebuffers(1, &names[4]);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, names[0]);
        glBindSampler(0, names[2]);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, names[1]);
        program = MVProgram::programWithSources("attribute vec4 p; void main() { gl_Position = p; }",
                                                "void main() { gl_FragColor = vec4(1.0); }");
        glUseProgram(program->name());
        glBindBuffer(GL_ARRAY_BUFFER, names[3]);
        glBindFramebuffer(GL_FRAMEBUFFER, names[4]);
        glViewport(3, 5, 17, 19);
        hostile = QueueGLState::read();
    }));
    ASSERT_NE(hostile, before);

    paintWholeContent(canvas->contentTexture(), detailed({4000, 3000}, 7));
    canvas->setNeedsDisplay();
    frame();
    ASSERT_TRUE(canvas->isRebuildingReducedCopy());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !canvas->isRebuildingReducedCopy(); }, 30))
        << "the queue's copy came back";
    frame();
    const cv::Mat after = screenshot("canvas_rebuild_hostile");

    QueueGLState left;
    bool recordMatches = false;
    ASSERT_TRUE(queue->runSyncIfNotPaused([&] {
        auto context = MVGLContext::currentContext();
        left = QueueGLState::read();
        recordMatches = context->blendEnabled() && context->scissorTestEnabled() && context->faceCullingEnabled() &&
                        context->colorMask() == MVGLContextColorMask{true, false, true, false} &&
                        context->scissorBox() == cv::Rect2d(0, 0, 8, 8) &&
                        context->blendFunc() == MVGLContextBlendFunc{GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE};
        // The queue's context as it was before this test.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(before.framebuffer));
        glViewport(before.viewport[0], before.viewport[1], before.viewport[2], before.viewport[3]);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(before.arrayBuffer));
        glUseProgram(static_cast<GLuint>(before.program));
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(before.unit3Texture));
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, static_cast<GLuint>(before.unit0Sampler));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(before.unit0Texture));
        glActiveTexture(static_cast<GLenum>(before.activeUnit));
        glDeleteFramebuffers(1, &names[4]);
        glDeleteBuffers(1, &names[3]);
        glDeleteSamplers(1, &names[2]);
        glDeleteTextures(2, names);
        program.reset();
        context->setCurrentStateFromValues(recorded);
    }));
    EXPECT_EQ(left, hostile) << "the passes put back the state they changed";
    EXPECT_TRUE(recordMatches) << "the context's record of its state is GL's";
    EXPECT_LE(largestChannelDifference(after, drawnByTheFrame("canvas_rebuild_hostile_reference")), 1);
}

// A canvas that goes while its copy is redrawn: a redraw held behind other work never runs, one
// free to start (running or about to, as the queue's thread gets to it) is waited for, and the
// completion finds nothing to do.
TEST_F(MVViewReducedCopyRebuildTest, ACanvasGoesWhileTheQueueRedrawsItsCopy) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held behind other work" : "free to start");
        setUpCanvas(detailed({4000, 3000}, 4));
        canvas->setRebuildsReducedCopyOnGPUQueue(true);
        std::shared_ptr<std::promise<void>> release = held ? holdQueue() : nullptr;
        paintWholeContent(canvas->contentTexture(), detailed({4000, 3000}, 5));
        canvas->setNeedsDisplay();
        frame();
        ASSERT_TRUE(canvas->isRebuildingReducedCopy());
        std::weak_ptr<MVView> gone = canvas;
        canvas->removeFromSuperview();
        canvas.reset();
        EXPECT_TRUE(gone.expired());
        if (release) release->set_value();
        // The queue is serial: an empty block returns after whatever was queued before it.
        ASSERT_TRUE(queue->runSyncIfNotPaused([] {}));
        runLoop();
        frame();
    }
}

}  // namespace
