#pragma once

#include <memory>

#include "MVKit/MVJSONSerializing.h"
#include "MVKit/MVTransformers.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVBrushParameterAdjustWrapperModel.h"
#include "app/features/brushes/overlay/QVBrushOverlayModel.h"
#include "platform/runtime/Model.h"

// What a brush item of a brush screen's feature model holds: the brush model the brush is built
// from, the adjust models that map the brush sliders to its values on each kind of device, and
// the model of the overlay that previews it. Each may be absent. JSON: an object with the keys
// "brushModel" (a brush model, its class chosen by "brushType"), "brushAdjustWrapperModel" and
// "brushOverlayModel"; other keys are ignored. A value that does not read as its class is an
// error of the whole wrapper (and so the load error of the feature model that holds it).
class QVBrushWrapperModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVBrushWrapperModel, pf::Model)
public:
    PF_READONLY_PROPERTY(std::shared_ptr<QVBrushModel>, brushModel, BrushModel)
    PF_READONLY_PROPERTY(std::shared_ptr<QVBrushParameterAdjustWrapperModel>, brushAdjustWrapperModel,
                         BrushAdjustWrapperModel)
    PF_READONLY_PROPERTY(std::shared_ptr<QVBrushOverlayModel>, brushOverlayModel, BrushOverlayModel)

    static void describe(pf::ClassDescription<QVBrushWrapperModel>& d);
    static MVTransformers::Transformer brushModelJSONTransformer();
    static MVTransformers::Transformer brushAdjustWrapperModelJSONTransformer();
    static MVTransformers::Transformer brushOverlayModelJSONTransformer();

    // The three field names.
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }

    // Enters the wrapper and every model class it may hold in the class registry.
    static void registerClasses();
};
