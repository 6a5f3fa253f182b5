#pragma once

#include <memory>

#include "platform/runtime/Object.h"

// Maps the brush items' slider values to the brush of its target through its adjust models, one
// per brush parameter. Each value is the target's value as a slider value; a setter writes the
// slider value to the target; a default is the target's default as a slider value. Made by the
// brushes subsystem (QVBrushControlFactory) over an array of adjust models.
class QVBrushControlBehavior : public pf::Object {
public:
    // An object adopting QVBrushControlProvider and QVVisualizableBrushProvider, or null.
    virtual std::shared_ptr<pf::Object> targetObject() const = 0;
    virtual void setTargetObject(const std::shared_ptr<pf::Object>& target) = 0;

    virtual double brushSize() const = 0;
    virtual void setBrushSize(double value) = 0;
    virtual double defaultBrushSize() const = 0;
    virtual double brushSpacing() const = 0;
    virtual void setBrushSpacing(double value) = 0;
    virtual double defaultBrushSpacing() const = 0;
    virtual double brushFlow() const = 0;
    virtual void setBrushFlow(double value) = 0;
    virtual double defaultBrushFlow() const = 0;
    virtual double brushHardness() const = 0;
    virtual void setBrushHardness(double value) = 0;
    virtual double defaultBrushHardness() const = 0;
    virtual double brushFeather() const = 0;
    virtual void setBrushFeather(double value) = 0;
    virtual double defaultBrushFeather() const = 0;
    virtual double brushEdgeAvoidance() const = 0;
    virtual void setBrushEdgeAvoidance(double value) = 0;
    virtual double defaultBrushEdgeAvoidance() const = 0;
};
