#pragma once

#include <memory>
#include <vector>

#include "MVKit/MVJSONSerializing.h"
#include "app/features/brushes/models/QVBrushParameterAdjustBaseModel.h"
#include "platform/foundation/Device.h"
#include "platform/runtime/Model.h"

// The adjust models a brush item carries: one for every device, or one for small screens and one
// for large screens; the screen asks for the one that suits its device. JSON: {"models": [...]},
// each element an adjust model whose "type" chooses its class.
//
// Any other set of models (none, a repeated use case, Default beside another, only one of the
// screen sizes) is refused when the wrapper is built or read, as an error naming the fault.
class QVBrushParameterAdjustWrapperModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVBrushParameterAdjustWrapperModel, pf::Model)
public:
    using Models = std::vector<std::shared_ptr<QVBrushParameterAdjustBaseModel>>;

    PF_READONLY_PROPERTY(Models, models, Models)

    // A wrapper of the models, once they pass the checks.
    static pf::Result<std::shared_ptr<QVBrushParameterAdjustWrapperModel>> withModels(Models models);
    // The checks, in order; the first that fails is the error.
    static pf::Status validateModels(const Models& models);

    // The large-screen model on a pad, the small-screen one otherwise, through modelForUseCase.
    std::shared_ptr<QVBrushParameterAdjustBaseModel> modelForDevice(const pf::Device& device) const;
    // The first model of the use case, else the Default model; asking a wrapper that has neither
    // fails a parameter assertion.
    std::shared_ptr<QVBrushParameterAdjustBaseModel> modelForUseCase(QVBrushParameterAdjustModelUseCase useCase) const;

    pf::Status didLoad() override;
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
};
