#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "MVKit/MVQuad.h"
#include "MVKit/MVVector.h"
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "platform/foundation/Error.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/Observation.h"

class MVQuadCopyProcessor;
class MVTexture;

// The movable photo of the frame and border processors: a canvas of the photo's size and format,
// cleared to a background colour before every run, with the whole photo drawn into the quad the
// user placed (the objects handler's first object, in canvas pixels). The frame or border then
// reads the canvas as its input. Main thread, with the GL context that made it current.
class QVTransformablePhoto {
public:
    // A new canvas with the photo's size and pixel format.
    static std::shared_ptr<MVTexture> canvasForImage(const std::shared_ptr<MVTexture>& image);

    // `onObjectsChanged` runs after every change of the handler's list (gestures included).
    QVTransformablePhoto(std::shared_ptr<MVTexture> image, std::shared_ptr<MVTexture> canvas,
                         std::function<void()> onObjectsChanged);
    ~QVTransformablePhoto();

    const std::shared_ptr<MVTexture>& imageTexture() const { return image_; }
    const std::shared_ptr<MVTexture>& canvasTexture() const { return canvas_; }
    const std::shared_ptr<QVBasicProcessorObjectsHandler>& objectsHandler() const { return objectsHandler_; }

    std::vector<std::shared_ptr<MVQuad>> objects() const;
    // An empty list, or one with a missing quad, is refused with an error and the quads stay:
    // without a quad there would be no photo to draw.
    pf::Status setObjects(const std::vector<std::shared_ptr<MVQuad>>& objects);
    static pf::Status validateObjects(const std::vector<std::shared_ptr<MVQuad>>& objects);
    // The photo filling the canvas unchanged.
    std::shared_ptr<MVQuad> defaultImageQuad() const;
    std::vector<std::shared_ptr<MVQuad>> defaultObjects() const { return {defaultImageQuad()}; }

    MVVector4 backgroundColor() const { return backgroundColor_; }
    // Components outside [0, 1] fail the parameter assertions "backgroundColor >= ..." / "<= ...".
    void setBackgroundColor(MVVector4 color);

    // Made on first use: the whole photo onto the photo quad of the canvas.
    const std::shared_ptr<MVQuadCopyProcessor>& backProcessor();
    // Clears the canvas to the background and draws the photo into the first quad.
    void processBackProcessor();

private:
    std::shared_ptr<MVTexture> image_;
    std::shared_ptr<MVTexture> canvas_;
    std::shared_ptr<MVQuadCopyProcessor> backProcessor_;
    std::shared_ptr<QVBasicProcessorObjectsHandler> objectsHandler_;
    pf::Observation objectsObservation_;
    MVVector4 backgroundColor_{0, 0, 0, 1};
};
