#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVQuad.h"
#include "MVKit/MVVector.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/features/compose/QVTransformablePhoto.h"
#include "app/foundation/localization/QVError.h"
#include "app/interaction/objects/QVFeatureContentDimensionsProvider.h"
#include "platform/runtime/ClassDescription.h"

class MVQuadCopyProcessor;

// The processor of a feature that draws over the photo where the user moved, scaled and turned it
// (Frame, Border): `Base` over a canvas on which the photo sits in a quad, over a background
// colour (opaque black by default). The quad is the objects handler's one object and the
// input-model key "objects", so gestures, undo, presets and projects all go through it. An empty
// list is refused (an error by key, a logged error from code) and the current quad stays.
//
// The concrete class names this base in its PF_CLASS through an alias (the macro takes no
// template arguments), ends its constructor with resetInputModel() and registers "objects" with
// describeObjects(). Main thread, with the GL context that made it current.
template <class Base>
class QVTransformablePhotoProcessor : public Base,
                                      public QVProcessorObjectInteraction,
                                      public QVFeatureContentDimensionsProvider {
public:
    pf::Size inputSize() const override {
        const cv::Size2d size = this->inputTexture()->size();
        return {size.width, size.height};
    }
    pf::Size outputSize() const override {
        const cv::Size2d size = this->outputTexture()->size();
        return {size.width, size.height};
    }
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override { return photo_.objectsHandler(); }

    std::vector<std::shared_ptr<MVQuad>> objects() const { return photo_.objects(); }
    void setObjects(const std::vector<std::shared_ptr<MVQuad>>& objects) {
        if (auto status = photo_.setObjects(objects); !status.ok())
            MVLogError("%s: %s; the photo keeps its place", featureName_, qv_errorCauseDescription(status.error()).c_str());
    }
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

    void process() override {
        processBackProcessor();
        Base::process();
    }
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override {
        // One screen frame: the canvas with the photo in its quad, then the feature over it on screen.
        MVRenderState::replace().executeInScope([&] {
            processBackProcessor();
            Base::processToFramebufferWithSize(size, outputRect);
        });
    }

protected:
    // `featureName` begins the logged errors ("Frame: ...").
    QVTransformablePhotoProcessor(std::shared_ptr<MVTexture> image, std::shared_ptr<MVTexture> mask,
                                  std::shared_ptr<MVTexture> output, const char* featureName)
        : Base(QVTransformablePhoto::canvasForImage(image), std::move(mask), std::move(output)),
          photo_(image, this->inputTexture(), [this] { this->changeValue("objects", [] {}); }),
          featureName_(featureName) {}

    // The key "objects" (with "defaultObjects"), refused by name when empty.
    template <class C>
    static void describeObjects(pf::ClassDescription<C>& d) {
        using Objects = std::vector<std::shared_ptr<MVQuad>>;
        d.property(
             "objects", [](const C& o) { return o.objects(); }, [](C& o, const Objects& objects) { o.setObjects(objects); })
            .property("defaultObjects", [](const C& o) { return o.defaultObjects(); })
            .template validator<Objects>(
                "objects", [](const C&, const Objects& objects) { return QVTransformablePhoto::validateObjects(objects); });
    }

private:
    QVTransformablePhoto photo_;
    const char* featureName_;
};
