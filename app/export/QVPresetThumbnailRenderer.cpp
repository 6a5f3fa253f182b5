/*
 * Draws presets over one small copy of a photo and remembers each result with the input model it
 * was drawn from. A request first looks in the caches on the calling thread. On a miss, a block on
 * the GPU queue makes the small copy and the processor if they do not exist yet, then draws; a
 * second block on the main queue fills the caches and calls the completion. The count of holds is
 * shared by all renderers and delays only the step onto the GPU queue.
 */
#include "app/export/QVPresetThumbnailRenderer.h"

#include <utility>
#include <vector>

#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVAspectFillResizeProcessor.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/storage/MVImage.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Object.h"

namespace {
// Without a main screen the scale is 1, so points and pixels are the same.
double qvThumbnailScreenScale() {
    auto screen = pf::Screen::mainScreen();
    return screen ? screen->scale() : 1;
}

// A failed lookup and a value that is not text both give an empty key, and only the failed lookup
// is logged.
std::string qvPresetKeyPath(const pf::Object& item) {
    auto keyPath = item.valueForKey("keyPath");
    if (!keyPath) {
        MVLogError("Preset item %s has no key path: %s", item.description().c_str(),
                   keyPath.error().description().c_str());
        return {};
    }
    const std::string* text = keyPath->asString();
    return text ? *text : std::string();
}

// Nil when the item has none.
pf::Value qvPresetInputModel(const pf::Object& item) {
    // A failed lookup counts as no model and is not logged, since an item may have none.
    auto model = item.valueForKey("inputModel");
    return model ? *model : pf::Value();
}
// The holds kept now and the renders they hold back, in the order asked (main thread).
struct QVHeldRenders {
    int holds = 0;
    std::vector<std::function<void()>> queued;
};

// One instance for the whole process, made on first use. It has no lock, which is why holds and
// requests must stay on the main thread.
QVHeldRenders& qvHeldRenders() {
    static QVHeldRenders held;
    return held;
}
}  // namespace

// The handle points at nothing and exists for its deleter, which runs when the last copy goes;
// copies therefore share one hold. Because its pointer is null it tests false, so it must not be
// checked as if that meant failure.
std::shared_ptr<void> QVPresetThumbnailRenderer::holdRenders() {
    ++qvHeldRenders().holds;
    return std::shared_ptr<void>(nullptr, [](void*) {
        auto& held = qvHeldRenders();
        // With two holds the first release leaves the count at 1 and stops here; the second brings
        // it to 0 and lets the renders go.
        if (--held.holds > 0) return;
        // The list is emptied before the loop, so a render queued meanwhile cannot change the
        // vector being walked.
        auto queued = std::exchange(held.queued, {});
        for (auto& submit : queued) submit();
    });
}

std::shared_ptr<QVPresetThumbnailRenderer> QVPresetThumbnailRenderer::make(
    QVPresetRenderingClass processorClass, const std::shared_ptr<MVTexture>& inputTexture, pf::Size outputSize,
    std::shared_ptr<MVGPUQueue> gpuQueue) {
    // Checked here, on the caller's side, because an empty function would otherwise throw only
    // when the first render calls it on the GPU queue.
    MVParameterAssert(processorClass.initForPresetRendering && processorClass.setPreset,
                      "Given processor class must conform to QVPresetRendering");
    MVParameterAssert(inputTexture);
    MVParameterAssert(gpuQueue);
    auto renderer = std::make_shared<QVPresetThumbnailRenderer>();
    renderer->processorClass_ = std::move(processorClass);
    renderer->gpuQueue_ = std::move(gpuQueue);
    renderer->scale_ = qvThumbnailScreenScale();
    renderer->outputSize_ = outputSize;
    // Resizing a large photo and reading it back would hold the calling thread: the first render
    // does it on the GPU queue, behind the fence.
    renderer->inputTexture_ = inputTexture;
    renderer->inputDrawn_ = MVGLSync::insert();
    return renderer;
}

QVPresetThumbnailRenderer::~QVPresetThumbnailRenderer() {
    // A renderer built by the default constructor has no GPU queue; returning here keeps the null
    // queue from being used below.
    if (!processor_ && !resizedTexture_ && !outputTexture_ && !inputDrawn_) return;
    // The GPU objects go on the GPU queue, with its context current.
    auto processor = std::move(processor_);
    auto resized = std::move(resizedTexture_);
    auto output = std::move(outputTexture_);
    // The fence's sync object goes in the queue's context too (both share its group).
    auto fence = std::move(inputDrawn_);
    // The block is mutable so that it can reset its captures, and it lets go of the processor
    // before the textures the processor was built over.
    gpuQueue_->runAsync([processor, resized, output, fence]() mutable {
        processor.reset();
        resized.reset();
        output.reset();
        fence.reset();
    });
}

std::shared_ptr<MVTexture> QVPresetThumbnailRenderer::resizeTexture(const std::shared_ptr<MVTexture>& texture,
                                                                    pf::Size size) {
    // The scale is asked for at each call, and the resize runs at once on the calling thread: 100
    // by 50 points at scale 2 give a texture of 200 by 100.
    const double scale = qvThumbnailScreenScale();
    auto resized = MVTexture::byteRGBATextureWithSize(cv::Size2d(size.width * scale, size.height * scale));
    MVAspectFillResizeProcessor resizer(texture, resized);
    resizer.process();
    return resized;
}

void QVPresetThumbnailRenderer::renderThumbnailForPresetItem(const std::shared_ptr<pf::Object>& item,
                                                             Completion completion) {
    MVParameterAssert(completion);
    if (!item) {
        completion(nullptr, false);
        return;
    }
    // Key and model are read now and carried through both blocks, so the result is filed under
    // what the item held when it was asked for.
    const std::string keyPath = qvPresetKeyPath(*item);
    const pf::Value inputModel = qvPresetInputModel(*item);
    if (auto cached = presetKeyPathToInputModel_.find(keyPath); cached != presetKeyPathToInputModel_.end()) {
        if (cached->second == inputModel) {
            auto image = presetKeyPathToImage_.find(keyPath);
            // A model with no image beside it means that an earlier render with this model
            // produced nothing; the answer is again no image, without another attempt.
            completion(image == presetKeyPathToImage_.end() ? nullptr : image->second, true);
            return;
        }
        // Both entries go at once, so the old picture is not served while the new one is drawn.
        // Nothing marks a render as pending: a second request made before the first finishes
        // renders again.
        presetKeyPathToInputModel_.erase(cached);
        presetKeyPathToImage_.erase(keyPath);
    }
    std::weak_ptr<QVPresetThumbnailRenderer> weak =
        std::static_pointer_cast<QVPresetThumbnailRenderer>(shared_from_this());
    auto render = [weak, item, keyPath, inputModel, completion = std::move(completion)] {
        std::shared_ptr<pf::Image> image;
        {
            // The strong reference ends with this scope, so the hop to the main queue does not
            // keep the renderer alive.
            auto self = weak.lock();
            if (!self) return;
            // Nothing thrown may leave the queue's block: a preset that cannot be drawn has no
            // thumbnail.
            try {
                self->createImageProcessorIfNeeded();
                image = self->createImageFromPreset(*item);
            } catch (const std::exception& e) {
                MVLogError("The thumbnail of preset %s could not be drawn: %s", keyPath.c_str(), e.what());
                image.reset();
            }
        }
        // Once drawing was attempted the completion is called even if the renderer has gone by
        // then; only the caching is skipped.
        pf::DispatchQueue::main()->async([weak, keyPath, inputModel, image, completion] {
            if (auto self = weak.lock()) {
                // A failed render removes the image but still records the model below, which is
                // what lets the next equal request be answered from the cache with no image.
                if (image)
                    self->presetKeyPathToImage_[keyPath] = image;
                else
                    self->presetKeyPathToImage_.erase(keyPath);
                // The null marker never equals an absent model, so such items render every time.
                self->presetKeyPathToInputModel_[keyPath] = inputModel.isNil() ? pf::Value::null() : inputModel;
            }
            completion(image, false);
        });
    };
    // Tested after the cache lookup, so a hold delays only real renders. The queued entry owns the
    // GPU queue but not the renderer; if that goes first, the render finds nothing to lock and
    // ends.
    if (qvHeldRenders().holds > 0) {
        qvHeldRenders().queued.push_back([queue = gpuQueue_, render = std::move(render)] { queue->runAsync(render); });
        return;
    }
    gpuQueue_->runAsync(render);
}

void QVPresetThumbnailRenderer::createResizedTextureIfNeeded() {
    // Both the first render and resizedImage() come here, and whichever is first does the work.
    if (resizedTexture_) return;
    // The photo as its context had drawn it when this renderer was made.
    if (inputDrawn_) inputDrawn_->waitOnGPU();
    // The screen's scale as it was when the renderer was made, not asked again off the main thread.
    resizedTexture_ = MVTexture::byteRGBATextureWithSize(
        cv::Size2d(outputSize_.width * scale_, outputSize_.height * scale_));
    MVAspectFillResizeProcessor resizer(inputTexture_, resizedTexture_);
    resizer.process();
}

cv::Mat QVPresetThumbnailRenderer::resizedImage() const {
    cv::Mat image;
    // The copy is made lazily, so this const method needs a mutable self; the shared pointer also
    // keeps the renderer alive while it waits.
    auto self = std::const_pointer_cast<QVPresetThumbnailRenderer>(
        std::static_pointer_cast<const QVPresetThumbnailRenderer>(shared_from_this()));
    // If the block is not run, the returned matrix stays empty.
    gpuQueue_->runSyncIfNotPaused([&] {
        self->createResizedTextureIfNeeded();
        image = self->resizedTexture_->image();
    });
    return image;
}

void QVPresetThumbnailRenderer::createImageProcessorIfNeeded() {
    // The processor is set last and tested first, so if building it throws, the next render tries
    // again.
    if (processor_) return;
    createResizedTextureIfNeeded();
    outputTexture_ = MVTexture::textureWithPropertiesOf(*resizedTexture_);
    processor_ = processorClass_.initForPresetRendering(resizedTexture_, outputTexture_);
}

// All presets share one processor and one output texture, so the values are loaded before drawing
// and the pixels are read back before another preset draws over them.
std::shared_ptr<pf::Image> QVPresetThumbnailRenderer::createImageFromPreset(const pf::Object& item) {
    if (!processor_) return nullptr;
    processorClass_.setPreset(*processor_, item);
    processor_->process();
    const cv::Mat pixels = outputTexture_->image();
    if (pixels.empty()) return nullptr;
    // The picture carries the scale its texture was made with: 180 pixels at scale 3 are shown as
    // 60 points.
    return MVImage::imageWithMat(pixels, false)->UIImageWithScale(scale_, true);
}
