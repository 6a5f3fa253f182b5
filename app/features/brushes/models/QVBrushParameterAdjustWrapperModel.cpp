/*
 * Checks which adjust models may stand together and picks the one for a device or use case. Both
 * building and reading end in the same check, and the lookup relies on it: an accepted wrapper
 * holds either one Default model or a small-screen and large-screen pair.
 */
#include "app/features/brushes/models/QVBrushParameterAdjustWrapperModel.h"

#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVDeviceHardware.h"
#include "app/foundation/localization/QVError.h"

namespace {

pf::Error adjustWrapperError(const std::string& message) {
    return qv_errorWithCode(QVErrorCodeInvalidData, "The brush adjustment models cannot be used: " + message);
}

}  // namespace

pf::Status QVBrushParameterAdjustWrapperModel::validateModels(const Models& models) {
    if (models.empty()) return adjustWrapperError("models has no model");
    std::set<std::uint64_t> useCases;
    for (const auto& model : models) {
        if (!model) return adjustWrapperError("models holds an entry that is no adjustment model");
        // Collecting the use cases in a set drops repeats: two small-screen models leave one entry
        // for two models, which the next check refuses.
        useCases.insert(model->useCase().value());
    }
    if (useCases.size() != models.size()) return adjustWrapperError("two models share a use case");
    if (useCases.size() > 2) return adjustWrapperError("models has more than two use cases");
    if (useCases.size() == 1 && *useCases.begin() != QVBrushParameterAdjustModelUseCaseDefault)
        return adjustWrapperError("a single model must be of the use case QVBrushParameterAdjustModelUseCaseDefault");
    // Exactly one or two distinct use cases remain by now. Default beside SmallScreens passes the
    // counts but differs from the required pair, so it is refused here.
    if (useCases.size() == 2 && useCases != std::set<std::uint64_t>{QVBrushParameterAdjustModelUseCaseSmallScreens,
                                                                     QVBrushParameterAdjustModelUseCaseLargeScreens})
        return adjustWrapperError(
            "two models must be of the use cases QVBrushParameterAdjustModelUseCaseSmallScreens and "
            "QVBrushParameterAdjustModelUseCaseLargeScreens");
    return {};
}

pf::Result<std::shared_ptr<QVBrushParameterAdjustWrapperModel>> QVBrushParameterAdjustWrapperModel::withModels(
    Models models) {
    pf::Dictionary values;
    // Goes through the dictionary form, so didLoad checks these models as it does those read from
    // JSON.
    values.set(pf::Value(std::string("models")), pf::Boxing<Models>::box(models));
    return pf::Model::withDictionary<QVBrushParameterAdjustWrapperModel>(values);
}

pf::Status QVBrushParameterAdjustWrapperModel::didLoad() {
    return validateModels(models());
}

std::shared_ptr<QVBrushParameterAdjustBaseModel> QVBrushParameterAdjustWrapperModel::modelForDevice(
    const pf::Device& device) const {
    return modelForUseCase(QVBrushParameterAdjustModelUseCase(mv_isPadIdiom(device)
                                                                  ? QVBrushParameterAdjustModelUseCaseLargeScreens
                                                                  : QVBrushParameterAdjustModelUseCaseSmallScreens));
}

std::shared_ptr<QVBrushParameterAdjustBaseModel> QVBrushParameterAdjustWrapperModel::modelForUseCase(
    QVBrushParameterAdjustModelUseCase useCase) const {
    std::shared_ptr<QVBrushParameterAdjustBaseModel> fallback;
    for (const auto& model : models()) {
        if (!model) continue;
        // An exact match wins at once, wherever a Default model stands in the list.
        if (model->useCase() == useCase) return model;
        if (model->useCase().value() == QVBrushParameterAdjustModelUseCaseDefault) fallback = model;
    }
    // A lone Default model answers every use case. A screen-size pair has no fallback, so asking
    // it for Default fails here.
    MVParameterAssert(fallback, "No brush adjustment model for the use case %s",
                      useCase.name().value_or("(unknown)").c_str());
    return fallback;
}

const MVKeySet& QVBrushParameterAdjustWrapperModel::serializableKeyPaths() {
    static const MVKeySet keys = {"models"};
    return keys;
}
