/*
 * Runs the preset thumbnail renderer with the real adjust processor and compares its pictures with
 * OpenCV's resize and with a direct run of that processor. The fixture makes a GL context current
 * on the main thread and builds a GPU queue from it. A fresh render goes from the main thread to
 * that queue, and its completion returns through the main run loop into a Delivery that the test
 * waits for. Tests about overlap and release pause the queue first, so requests pile up in a known
 * state before it resumes. Completions hold their Delivery by reference, so it has to outlive its
 * request.
 */
#include "app/export/QVPresetThumbnailRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVKit/MVException.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace preset_thumbnail_renderer_tests {

// A preset as the renderer reads it: a key path and an input model (nil for none).
class FakePresetItem : public pf::Object {
    PF_CLASS(FakePresetItem, pf::Object)
public:
    FakePresetItem() = default;
    static std::shared_ptr<FakePresetItem> make(std::string keyPath, pf::Value model) {
        auto item = std::make_shared<FakePresetItem>();
        item->path = std::move(keyPath);
        item->model = std::move(model);
        return item;
    }
    // Publishes the fields under the names used for lookup by key. The setPreset in adjustKind
    // reads "inputModel" through valueForKey and knows only pf::Object, so the two strings have to
    // agree.
    static void describe(pf::ClassDescription<FakePresetItem>& d) {
        d.property("keyPath", [](const FakePresetItem& i) { return i.path; });
        d.property("inputModel", [](const FakePresetItem& i) { return i.model; });
    }
    std::string path;
    // A default pf::Value means no model, which is not the same as an empty dictionary: the first
    // never gives a cached answer, the second is a real preset that changes nothing.
    pf::Value model;
};

// The adjust processor as a preset-rendering kind: defaults overlaid with the preset's values.
QVPresetRenderingClass adjustKind(std::shared_ptr<int> made = nullptr) {
    QVPresetRenderingClass kind;
    kind.processorClass = &MVAdjustProcessor::staticClass();
    // The counter is captured as a shared pointer by value, so it stays valid after adjustKind
    // returns. Left null, nothing is counted.
    kind.initForPresetRendering = [made](std::shared_ptr<MVTexture> in, std::shared_ptr<MVTexture> out) {
        if (made) ++*made;
        return std::make_shared<MVAdjustProcessor>(std::move(in), std::move(out));
    };
    kind.setPreset = [](MVImageProcessor& processor, const pf::Object& item) {
        // One processor serves every preset, so the values of the previous one have to go first.
        // Without the reset, an empty dictionary rendered after brightness 0.5 would still come
        // out at 0.5.
        processor.resetInputModel();
        auto model = item.valueForKey("inputModel");
        // A missing model, or one that is no dictionary, leaves the processor at its reset values
        // instead of failing.
        if (!model || !model->asDictionary()) return;
        // Keys must be strings, as asString is dereferenced unchecked. A value the processor
        // refuses is reported under its key and the remaining entries are still applied.
        for (const auto& [key, value] : model->asDictionary()->entries())
            if (pf::Status s = processor.setValueForKey(value, *key.asString()); !s) ADD_FAILURE() << *key.asString();
    };
    return kind;
}

// The largest difference of any channel of any pixel.
double largestDifference(const cv::Mat& a, const cv::Mat& b) {
    // absdiff throws on matrices of unequal size or type, so a mismatch is reported as 255, the
    // largest difference 8-bit channels can have.
    if (a.size() != b.size() || a.type() != b.type()) return 255;
    cv::Mat d;
    cv::absdiff(a, b, d);
    double worst = 0;
    // minMaxLoc searches a single channel only when it is unmasked and positions are not wanted
    // across channels, so the channels are laid out as columns: a 60 by 40 RGBA picture becomes
    // 240 columns by 40 rows.
    cv::minMaxLoc(d.reshape(1), nullptr, &worst);
    return worst;
}

// Two models built from the same number compare equal, which the cache tests rely on.
pf::Value brightness(double value) {
    return pf::Value(pf::Dictionary{{"brightness", value}});
}

// Check called first: a null image with fromCache false is both the untouched state and the answer
// for a nil item.
struct Delivery {
    bool called = false;
    std::shared_ptr<pf::Image> image;
    bool fromCache = false;
};

// The photo on a context current on the main thread, and a GPU queue of the same sharegroup.
class QVPresetThumbnailRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = gputest::makeContext(3);
        // GL calls act on the context current on the calling thread, so this comes before the
        // photo is uploaded to a texture below.
        MVGLContext::setCurrentContext(context);
        queue = MVGPUQueue::make(context);
        cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/fruits.jpg").string());
        ASSERT_FALSE(bgr.empty());
        // imread yields BGR, while the rendered pictures are compared as RGBA; unconverted, red
        // and blue would be swapped and the channel counts would differ.
        cv::cvtColor(bgr, photo, cv::COLOR_BGR2RGBA);
        photoTexture = MVTexture::textureWithImage(photo);
        scale = pf::Screen::mainScreen()->scale();
    }
    void TearDown() override {
        // Queued renders may still refer to the test's objects, so they finish before the main
        // thread gives up its context.
        drain();
        MVGLContext::setCurrentContext(nullptr);
    }
    // A second call is recorded as a failure and then overwrites the first result.
    QVPresetThumbnailRenderer::Completion recorder(Delivery& delivery) {
        return [&delivery](std::shared_ptr<pf::Image> image, bool fromCache) {
            EXPECT_FALSE(delivery.called) << "one completion per request";
            delivery.called = true;
            delivery.image = std::move(image);
            delivery.fromCache = fromCache;
        };
    }
    // Until the GPU queue has nothing left and the main queue has delivered what it sent.
    void drain() {
        // TearDown also runs after a failed SetUp, when there may be no queue yet.
        if (!queue) return;
        // The empty block waits its turn behind earlier work, and the main loop then delivers what
        // that work sent. In the opposite order, completions from the last renders would stay
        // undelivered.
        queue->runSyncIfNotPaused([] {});
        pf::RunLoop::main()->runUntilIdle();
    }
    // The main run loop wakes for each block the GPU queue sends it.
    void waitFor(const Delivery& delivery) {
        // A fatal assertion leaves only this helper: after 20 seconds without a completion the
        // failure is recorded and the test body goes on with an unfilled delivery.
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return delivery.called; }, 20.0)) << "no completion";
    }
    // The photo resized like the renderer's copy, by OpenCV: the centred part with the output's
    // aspect ratio, area-averaged down.
    cv::Mat openCVThumbnail(cv::Size size) const {
        // The larger ratio makes the photo cover the whole output. For a 600 by 600 photo and a 60
        // by 40 output the ratios are 0.1 and 0.067, so s is 0.1, the part shown is 600 by 400 and
        // the crop starts at (0, 100).
        const double s = std::max(double(size.width) / photo.cols, double(size.height) / photo.rows);
        const cv::Size2d shown(size.width / s, size.height / s);
        const cv::Rect crop(cvRound((photo.cols - shown.width) / 2), cvRound((photo.rows - shown.height) / 2),
                            cvRound(shown.width), cvRound(shown.height));
        cv::Mat out;
        cv::resize(photo(crop), out, size, 0, 0, cv::INTER_AREA);
        return out;
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<MVGPUQueue> queue;
    cv::Mat photo;
    std::shared_ptr<MVTexture> photoTexture;
    double scale = 1;
    const pf::Size thumbnailSize{60, 40};
};

TEST_F(QVPresetThumbnailRendererTest, RendersEachPresetOfARealProcessorOnAResizedPhoto) {
    auto made = std::make_shared<int>(0);
    auto renderer = QVPresetThumbnailRenderer::make(adjustKind(made), photoTexture, thumbnailSize, queue);
    // The thumbnail size is in points and the picture in pixels: at a screen scale of 2, 60 by 40
    // becomes 120 by 80.
    const cv::Size pixels(cvRound(60 * scale), cvRound(40 * scale));
    ASSERT_EQ(renderer->resizedImage().size(), pixels);
    // Copying a cv::Mat shares its pixels, so without the clone the later check that the copy is
    // unchanged could compare a buffer with itself.
    const cv::Mat small = renderer->resizedImage().clone();

    Delivery neutral;
    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.neutral", pf::Value(pf::Dictionary{})),
                                           recorder(neutral));
    EXPECT_FALSE(neutral.called) << "a fresh render is delivered later, on the main queue";
    waitFor(neutral);
    ASSERT_TRUE(neutral.image);
    EXPECT_FALSE(neutral.fromCache);
    EXPECT_EQ(neutral.image->scale(), scale);
    const cv::Mat neutralPixels = neutral.image->mat();
    ASSERT_EQ(neutralPixels.size(), pixels);
    // The neutral adjustment passes the photo through: OpenCV's aspect-fill resize of it.
    cv::Mat difference;
    cv::absdiff(neutralPixels, openCVThumbnail(pixels), difference);
    // Two different resize filters need not agree pixel by pixel, so the mean difference of the
    // red channel is bounded, not the largest one.
    EXPECT_LT(cv::mean(difference)[0], 3.0);
    EXPECT_LE(largestDifference(renderer->resizedImage(), small), 0) << "the small copy is made once";

    Delivery bright;
    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.bright", brightness(0.5)), recorder(bright));
    waitFor(bright);
    ASSERT_TRUE(bright.image);
    EXPECT_GT(cv::mean(bright.image->mat())[0], cv::mean(neutralPixels)[0] + 5);
    EXPECT_EQ(*made, 1) << "one processor for every preset";

    // The same preset applied directly to the same small photo.
    auto input = MVTexture::textureWithImage(small);
    auto output = MVTexture::textureWithPropertiesOf(*input);
    MVAdjustProcessor direct(input, output);
    // Everything else stays at its default, which matches what setPreset leaves after its reset.
    direct.setBrightness(0.5);
    direct.process();
    cv::absdiff(bright.image->mat(), output->image(), difference);
    double worst = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
    // Both pictures start from the same small photo and the same processor, so one level of
    // rounding is all that is allowed.
    EXPECT_LE(worst, 1);
}

// The small copy is made on the GPU queue, from what the maker's context had drawn into the photo
// when the renderer was made: here a clear not yet finished on the main thread's context.
TEST_F(QVPresetThumbnailRendererTest, ResizesThePhotoAsTheMakersContextDrewIt) {
    // A uniform colour survives resizing unchanged, so the thumbnail's mean tells whether the
    // clear was seen: 51, 102 and 153 in red, green and blue. A copy taken too early would show
    // the fruits instead.
    photoTexture->clearWithColor(MVVector4{0.2f, 0.4f, 0.6f, 1});
    auto renderer = QVPresetThumbnailRenderer::make(adjustKind(), photoTexture, thumbnailSize, queue);
    Delivery neutral;
    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.neutral", pf::Value(pf::Dictionary{})),
                                           recorder(neutral));
    waitFor(neutral);
    ASSERT_TRUE(neutral.image);
    const cv::Scalar mean = cv::mean(neutral.image->mat());
    EXPECT_NEAR(mean[0], 0.2 * 255, 1.5);
    EXPECT_NEAR(mean[1], 0.4 * 255, 1.5);
    EXPECT_NEAR(mean[2], 0.6 * 255, 1.5);
}

TEST_F(QVPresetThumbnailRendererTest, CachedPicturesAnswerAtOnceUntilTheInputModelChanges) {
    auto renderer = QVPresetThumbnailRenderer::make(adjustKind(), photoTexture, thumbnailSize, queue);
    Delivery first, second, changed;
    auto item = FakePresetItem::make("presets.a", brightness(0.2));
    renderer->renderThumbnailForPresetItem(item, recorder(first));
    waitFor(first);
    // A new item with an equal key path and an equal model: the hit depends on these values, not
    // on the item's identity.
    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.a", brightness(0.2)), recorder(second));
    EXPECT_TRUE(second.called) << "answered at once, on the calling thread";
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.image, first.image);

    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.a", brightness(-0.4)), recorder(changed));
    EXPECT_FALSE(changed.called);
    // The map is empty between the request and its delivery, so a changed preset cannot be
    // answered with its outdated picture meanwhile.
    EXPECT_TRUE(renderer->presetKeyPathToImage().empty()) << "the old picture is dropped at once";
    waitFor(changed);
    EXPECT_FALSE(changed.fromCache);
    ASSERT_TRUE(changed.image);
    EXPECT_LT(cv::mean(changed.image->mat())[0], cv::mean(first.image->mat())[0]);
    EXPECT_EQ(renderer->presetKeyPathToImage().at("presets.a"), changed.image);
    EXPECT_EQ(renderer->presetKeyPathToInputModel().at("presets.a"), brightness(-0.4));
}

TEST_F(QVPresetThumbnailRendererTest, NoItemAndItemsWithoutAModelNeverComeFromTheCache) {
    auto renderer = QVPresetThumbnailRenderer::make(adjustKind(), photoTexture, thumbnailSize, queue);
    // With the GPU queue held, a nil item is still answered at once.
    queue->pauseWhileBlocking();
    Delivery none;
    renderer->renderThumbnailForPresetItem(nullptr, recorder(none));
    EXPECT_TRUE(none.called);
    EXPECT_FALSE(none.image);
    EXPECT_FALSE(none.fromCache);
    // Resumed before the loop, whose renders need the queue; still paused, each wait would run
    // into its timeout.
    queue->resume();

    // The second round is the telling one: a picture for this key path has been rendered by then,
    // yet it must not be reused.
    for (int i = 0; i < 2; ++i) {
        Delivery d;
        renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.empty", pf::Value()), recorder(d));
        waitFor(d);
        EXPECT_FALSE(d.fromCache) << "request " << i;
        EXPECT_TRUE(d.image);
    }
    EXPECT_EQ(renderer->presetKeyPathToInputModel().at("presets.empty"), pf::Value::null());
    // The completion is required even when the item is nil too, a case that is otherwise answered
    // without rendering.
    EXPECT_THROW(renderer->renderThumbnailForPresetItem(nullptr, nullptr), MVInvalidArgumentException);
}

TEST_F(QVPresetThumbnailRendererTest, OverlappingRequestsBothRenderAndTheLaterStays) {
    auto renderer = QVPresetThumbnailRenderer::make(adjustKind(), photoTexture, thumbnailSize, queue);
    // Holding the queue ensures that no picture exists when the second request arrives, so both
    // have to render.
    queue->pauseWhileBlocking();
    Delivery earlier, later;
    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.b", brightness(0.3)), recorder(earlier));
    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.b", brightness(-0.3)), recorder(later));
    queue->resume();
    waitFor(earlier);
    waitFor(later);
    EXPECT_FALSE(earlier.fromCache);
    EXPECT_FALSE(later.fromCache);
    // Both callers get their own picture, but the cache keeps the picture and the model of the
    // later request together.
    EXPECT_EQ(renderer->presetKeyPathToImage().at("presets.b"), later.image);
    EXPECT_EQ(renderer->presetKeyPathToInputModel().at("presets.b"), brightness(-0.3));
}

TEST_F(QVPresetThumbnailRendererTest, ARendererReleasedBeforeItsRenderNeverCallsBack) {
    auto renderer = QVPresetThumbnailRenderer::make(adjustKind(), photoTexture, thumbnailSize, queue);
    // Made processor and textures are released on the GPU queue when the renderer goes.
    Delivery warm;
    // A finished render first, so that there is a processor and textures to release later.
    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.c", brightness(0.1)), recorder(warm));
    waitFor(warm);
    queue->pauseWhileBlocking();
    Delivery dropped;
    renderer->renderThumbnailForPresetItem(FakePresetItem::make("presets.d", brightness(0.1)), recorder(dropped));
    std::weak_ptr<QVPresetThumbnailRenderer> weak = renderer;
    renderer.reset();
    // Expiry is checked while the queue is still paused, so the render for "presets.d" is pending
    // and could be holding a strong reference.
    EXPECT_TRUE(weak.expired()) << "a queued render does not keep the renderer alive";
    queue->resume();
    drain();
    // The second pass picks up GPU work that main-queue blocks may have added during the first.
    drain();
    EXPECT_FALSE(dropped.called);
}

// Renders asked for while holds are kept reach the GPU queue only when the last hold ends, in the
// order asked and behind work queued meanwhile; a cached picture still answers at once.
TEST_F(QVPresetThumbnailRendererTest, RendersAskedDuringHoldsQueueBehindWorkQueuedMeanwhile) {
    std::mutex lock;
    std::vector<std::string> order;
    const auto note = [&](const std::string& what) {
        // Notes come from the main thread's hold test through blocks run on the GPU queue, so the
        // shared list is guarded.
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(what);
    };
    // Each renderer makes its processor in its first render: that marks the render's place.
    const auto kind = [&](const std::string& name) {
        QVPresetRenderingClass k = adjustKind();
        // The original maker is copied out before the member is replaced; calling the member from
        // inside the wrapper would make it call itself.
        auto make = k.initForPresetRendering;
        k.initForPresetRendering = [make, name, note](std::shared_ptr<MVTexture> in, std::shared_ptr<MVTexture> out) {
            note(name);
            return make(std::move(in), std::move(out));
        };
        return k;
    };
    // Rendered before any hold, so its picture is cached and "cached" is the first note.
    auto cached = QVPresetThumbnailRenderer::make(kind("cached"), photoTexture, thumbnailSize, queue);
    Delivery warm;
    cached->renderThumbnailForPresetItem(FakePresetItem::make("presets.warm", brightness(0.1)), recorder(warm));
    waitFor(warm);
    auto first = QVPresetThumbnailRenderer::make(kind("first render"), photoTexture, thumbnailSize, queue);
    auto second = QVPresetThumbnailRenderer::make(kind("second render"), photoTexture, thumbnailSize, queue);

    auto outer = QVPresetThumbnailRenderer::holdRenders();
    auto inner = QVPresetThumbnailRenderer::holdRenders();
    Delivery again, a, b;
    cached->renderThumbnailForPresetItem(FakePresetItem::make("presets.warm", brightness(0.1)), recorder(again));
    EXPECT_TRUE(again.called && again.fromCache) << "a cached picture is not held";
    first->renderThumbnailForPresetItem(FakePresetItem::make("presets.a", brightness(0.2)), recorder(a));
    second->renderThumbnailForPresetItem(FakePresetItem::make("presets.b", brightness(0.3)), recorder(b));
    queue->runAsync([&] { note("queued in the hold"); });
    // One hold is still kept, so neither render may move yet; the block queued next has to come
    // before both.
    inner.reset();
    queue->runAsync([&] { note("queued after one hold ended"); });
    // Ending the last hold sends the two renders, now behind both noted blocks.
    outer.reset();
    waitFor(a);
    waitFor(b);
    EXPECT_TRUE(a.image && b.image);
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{"cached", "queued in the hold", "queued after one hold ended",
                                               "first render", "second render"}));
}

TEST_F(QVPresetThumbnailRendererTest, AKindThatDoesNotRenderPresetsIsRefused) {
    QVPresetRenderingClass kind = adjustKind();
    // An empty maker is what marks a kind as unable to render presets.
    kind.initForPresetRendering = nullptr;
    try {
        (void)QVPresetThumbnailRenderer::make(kind, photoTexture, thumbnailSize, queue);
        ADD_FAILURE() << "accepted";
    } catch (const MVInvalidArgumentException& e) {
        // Searched for as a part, so the reason may carry further text around it.
        EXPECT_NE(e.reason().find("Given processor class must conform to QVPresetRendering"), std::string::npos);
    }
}

}  // namespace preset_thumbnail_renderer_tests
}  // namespace
