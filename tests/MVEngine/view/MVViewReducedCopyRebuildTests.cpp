// The canvas's reduced copy redrawn on the GPU queue after its content changed all over: the copy
// drawn last shows until the queue's is complete, which then equals the copy a frame draws itself.

#include <future>

#include "MVEngine/gpu/MVGPUQueue.h"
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
