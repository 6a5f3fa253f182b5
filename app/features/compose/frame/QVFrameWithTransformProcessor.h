#pragma once

#include <memory>
#include <vector>

#include "MVKit/MVQuad.h"
#include "MVKit/MVVector.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/features/common/frames/QVFrameBaseProcessor.h"
#include "app/features/compose/QVTransformablePhoto.h"
#include "app/interaction/objects/QVFeatureContentDimensionsProvider.h"
#include "platform/runtime/ClassDescription.h"

class MVQuadCopyProcessor;
class MVTexture;

// The Frame feature's processor: the frame base processor over a canvas on which the photo sits
// in a quad the user moves, scales and turns, over a background colour (opaque black by default).
// The quad is the objects handler's one object and the input-model key "objects", so gestures,
// undo, presets and projects all go through it. An empty list is refused (an error by key, a
// logged error from code) and the current quad stays.
//
// Main thread, with the GL context that made it current.
class QVFrameWithTransformProcessor : public QVFrameBaseProcessor,
                                      public QVProcessorObjectInteraction,
                                      public QVFeatureContentDimensionsProvider {
    PF_CLASS(QVFrameWithTransformProcessor, QVFrameBaseProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("frameBundleName", "patternModelName", "widthFactor", "color", "globalFrameMaskAlpha",
                                 "patternScalingFactor", "patternRotations", "objects")

public:
    QVFrameWithTransformProcessor(std::shared_ptr<MVTexture> image, std::shared_ptr<MVTexture> mask,
                                  std::shared_ptr<MVTexture> output);

    pf::Size inputSize() const override;
    pf::Size outputSize() const override;
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override { return photo_.objectsHandler(); }

    std::vector<std::shared_ptr<MVQuad>> objects() const { return photo_.objects(); }
    void setObjects(const std::vector<std::shared_ptr<MVQuad>>& objects);
    std::vector<std::shared_ptr<MVQuad>> defaultObjects() const { return photo_.defaultObjects(); }
    std::shared_ptr<MVQuad> defaultImageQuad() const { return photo_.defaultImageQuad(); }
    // The photo back over the whole canvas.
    void resetImageTransformation() { setObjects(defaultObjects()); }

    MVVector4 backgroundColor() const { return photo_.backgroundColor(); }
    void setBackgroundColor(MVVector4 color) { photo_.setBackgroundColor(color); }
    MVVector4 minBackgroundColor() const { return {0, 0, 0, 0}; }
    MVVector4 maxBackgroundColor() const { return {1, 1, 1, 1}; }
    MVVector4 defaultBackgroundColor() const { return {0, 0, 0, 1}; }

    const std::shared_ptr<MVTexture>& imageTexture() const { return photo_.imageTexture(); }
    const std::shared_ptr<MVQuadCopyProcessor>& backProcessor() { return photo_.backProcessor(); }
    void processBackProcessor() { photo_.processBackProcessor(); }

    void process() override;
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    static void describe(pf::ClassDescription<QVFrameWithTransformProcessor>& d);

private:
    QVTransformablePhoto photo_;
};
