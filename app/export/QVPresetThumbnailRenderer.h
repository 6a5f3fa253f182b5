#pragma once

#include <functional>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <string>
#include <unordered_map>

#include "platform/foundation/Value.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {
class Class;
class Image;
}  // namespace pf
class MVGLSync;
class MVGPUQueue;
class MVImageProcessor;
class MVTexture;

// A kind of processor that renders preset thumbnails: how to make one over an input and an
// output texture ready to render presets, and how to load a preset item's values into it. A kind
// without the first does not render presets.
struct QVPresetRenderingClass {
    using Initializer = std::function<std::shared_ptr<MVImageProcessor>(std::shared_ptr<MVTexture> input,
                                                                        std::shared_ptr<MVTexture> output)>;
    using PresetSetter = std::function<void(MVImageProcessor& processor, const pf::Object& preset)>;

    const pf::Class* processorClass = nullptr;
    Initializer initForPresetRendering;
    PresetSetter setPreset;
};

// Small pictures of the user's photo with each preset of a feature applied. Keeps one small copy
// of the photo and one processor; renders on the GPU queue, hands the picture to the main queue,
// and caches it per preset key path until the preset's input model changes. The small copy is
// made on the GPU queue too, by the first render, from the photo as it stood when the renderer
// was made (a fence of the calling thread's context orders it behind what was drawn there). A preset item is a
// runtime object with the keys "keyPath" (text) and "inputModel" (a dictionary or nil).
//
// Constructed and asked on the main thread; the processor and its textures live on the GPU queue
// (and are released there), the caches on the main thread. Queued renders hold the renderer
// weakly: one released before its render starts never calls that completion.
//
// A runtime object, so that preset items hold and publish it as their observable renderer.
class QVPresetThumbnailRenderer : public pf::Object {
    PF_CLASS(QVPresetThumbnailRenderer, pf::Object)
public:
    // The image (none when nothing was rendered) and whether it came from the cache.
    using Completion = std::function<void(std::shared_ptr<pf::Image> image, bool fromCache)>;

    // Keeps the photo to resize once, with aspect fill, to the output size (points) times the main
    // screen's scale; needs a current GL context, and draws nothing there. Raises (invalid
    // argument) for a processor kind that does not render presets.
    static std::shared_ptr<QVPresetThumbnailRenderer> make(QVPresetRenderingClass processorClass,
                                                           const std::shared_ptr<MVTexture>& inputTexture,
                                                           pf::Size outputSize, std::shared_ptr<MVGPUQueue> gpuQueue);
    QVPresetThumbnailRenderer(const QVPresetThumbnailRenderer&) = delete;
    QVPresetThumbnailRenderer& operator=(const QVPresetThumbnailRenderer&) = delete;
    ~QVPresetThumbnailRenderer();

    // No item: the completion at once with no image. A cached picture rendered with an equal input
    // model: the completion at once, on the calling thread. Otherwise a render on the GPU queue
    // whose completion comes on the main queue. The completion is required.
    void renderThumbnailForPresetItem(const std::shared_ptr<pf::Object>& item, Completion completion);

    // While a hold is kept (the handle lives), the renders every renderer is asked for wait and go
    // to their GPU queues in the order asked when the last hold ends: work that must come first on
    // the queue (a screen's first picture, queued while its bar lays out) goes ahead of them.
    // Cached pictures still come at once. Main thread only.
    [[nodiscard]] static std::shared_ptr<void> holdRenders();

    // A new RGBA texture of the size (points) times the screen's scale holding the texture resized
    // with aspect fill.
    static std::shared_ptr<MVTexture> resizeTexture(const std::shared_ptr<MVTexture>& texture, pf::Size size);

    // GPU queue only.
    void createResizedTextureIfNeeded();
    void createImageProcessorIfNeeded();
    std::shared_ptr<pf::Image> createImageFromPreset(const pf::Object& item);

    const QVPresetRenderingClass& processorClass() const { return processorClass_; }
    const std::shared_ptr<MVGPUQueue>& gpuQueue() const { return gpuQueue_; }
    // Main thread only.
    const std::unordered_map<std::string, std::shared_ptr<pf::Image>>& presetKeyPathToImage() const {
        return presetKeyPathToImage_;
    }
    const std::unordered_map<std::string, pf::Value>& presetKeyPathToInputModel() const {
        return presetKeyPathToInputModel_;
    }
    // The small copy of the photo the presets are drawn over, read back: made on the GPU queue
    // first when no render has made it. Waits for the queue; main thread.
    cv::Mat resizedImage() const;
    const std::shared_ptr<MVImageProcessor>& processor() const { return processor_; }

    // Made by `make` only; public for the runtime's class table.
    QVPresetThumbnailRenderer() = default;

private:
    QVPresetRenderingClass processorClass_;
    std::shared_ptr<MVGPUQueue> gpuQueue_;
    double scale_ = 1;
    pf::Size outputSize_;
    // The photo until the small copy is made, and the fence behind what the maker's context drew
    // into it by then.
    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVGLSync> inputDrawn_;
    std::shared_ptr<MVTexture> resizedTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
    std::shared_ptr<MVImageProcessor> processor_;
    std::unordered_map<std::string, std::shared_ptr<pf::Image>> presetKeyPathToImage_;
    std::unordered_map<std::string, pf::Value> presetKeyPathToInputModel_;
};
