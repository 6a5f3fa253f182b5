#pragma once

#include <memory>

#include "app/feature/screen/brushes/QVBrushControlProvider.h"
#include "platform/runtime/ClassDescription.h"

// The plain holder of the adjust models a screen's brush controls work with (the mask behaviour
// builds its own instead). The key "brushParameterAdjustmentModels" is observable.
class QVBrushParameterAdjustModelListProvider : public pf::Object, public QVBrushParameterAdjustModelProvider {
    PF_CLASS(QVBrushParameterAdjustModelListProvider, pf::Object)
public:
    QVBrushParameterAdjustModelListProvider() = default;
    // An array of adjust models, or null.
    explicit QVBrushParameterAdjustModelListProvider(pf::Value models) : models_(std::move(models)) {}

    pf::Value brushParameterAdjustmentModels() const override { return models_; }
    void setBrushParameterAdjustmentModels(pf::Value models);

    static void describe(pf::ClassDescription<QVBrushParameterAdjustModelListProvider>& d) {
        qv_describeBrushParameterAdjustModelProvider(d);
    }

private:
    pf::Value models_;
};
