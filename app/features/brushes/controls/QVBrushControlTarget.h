#pragma once

#include <memory>

#include "app/feature/screen/brushes/QVBrushControlProvider.h"
#include "platform/runtime/Model.h"

// What the brush control behaviour needs of its target, the object that paints (the mask
// behaviour, the direct painting processor), beyond the screen's QVBrushControlProvider role.
//
// The target's brush values are bounded keyed properties of its own, in the brush's units and
// with the brush's range, read and written by key: "brushSize" (the brush's scale),
// "brushSpacing", "brushFlow", "brushHardness" and "brushSigma", each with "min<Key>",
// "max<Key>" and "default<Key>" (PF_BOUNDED_PROPERTY declares all of them). Brush models are the
// runtime's value models with the brush's key paths ("identifier", "scale", "spacing", "flow",
// "hardness", "sigma"), as the adjust models take them.
class QVBrushControlTarget : public QVBrushControlProvider {
public:
    // Makes the model the brush's current model and applies it to the brush that paints.
    virtual void applyModel(const std::shared_ptr<pf::Model>& model) = 0;
    // The model the brush started from: the source of the controls' defaults.
    virtual std::shared_ptr<pf::Model> initialBrushModel() const = 0;
    // The model of the brush as it is now, or none; observable as "currentBrushModel", announced
    // around every change of the brush's values (the controls compare with the values before it).
    virtual std::shared_ptr<pf::Model> currentBrushModel() const = 0;
};
