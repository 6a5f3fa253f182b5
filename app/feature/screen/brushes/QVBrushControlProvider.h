#pragma once

#include <memory>

#include "app/features/brushes/overlay/QVBrushOverlayModel.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"

class MVBrush;

// The four roles an object whose brush the brush items drive can take (the mask behaviour takes
// all four). What the brush control behaviour reads and writes of its target is between the two:
// the screen only hands the target over.
class QVBrushControlProvider {
public:
    virtual ~QVBrushControlProvider() = default;
};

// Gives the brush that previews show. Adopters declare the key "visualizableBrush"
// (qv_describeVisualizableBrushProvider).
class QVVisualizableBrushProvider {
public:
    virtual ~QVVisualizableBrushProvider() = default;
    virtual std::shared_ptr<MVBrush> visualizableBrush() const = 0;
};

// Gives the adjust models that map slider values to brush parameters: an array, or null for none.
// Adopters declare the observable key "brushParameterAdjustmentModels"
// (qv_describeBrushParameterAdjustModelProvider) and change it inside changeValue.
class QVBrushParameterAdjustModelProvider {
public:
    virtual ~QVBrushParameterAdjustModelProvider() = default;
    virtual pf::Value brushParameterAdjustmentModels() const = 0;
};

// The fourth role, giving the model of the sample-stroke panel, is the brushes subsystem's
// QVBrushOverlayModelProvider. Objects that the screen observes through it declare the observable
// key "brushOverlayModel" (qv_describeBrushOverlayModelProvider) and change it inside changeValue.

template <class T>
void qv_describeVisualizableBrushProvider(pf::ClassDescription<T>& d) {
    d.property("visualizableBrush", [](const T& provider) { return provider.visualizableBrush(); });
}

template <class T>
void qv_describeBrushParameterAdjustModelProvider(pf::ClassDescription<T>& d) {
    d.property("brushParameterAdjustmentModels",
               [](const T& provider) { return provider.brushParameterAdjustmentModels(); });
}

template <class T>
void qv_describeBrushOverlayModelProvider(pf::ClassDescription<T>& d) {
    d.property("brushOverlayModel", [](const T& provider) { return provider.brushOverlayModel(); });
}
