#pragma once

#include <optional>
#include <string>

#include "MVKit/MVEnum.h"
#include "MVKit/MVVector.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// The dual mask: the parametric region (a circle, a line or a band between two lines, or the
// whole photo) that confines the target, duo and tilt-shift effects. The geometry lives in each
// feature's engine processor; the types here carry it between the processor, the screen, the
// on-canvas widget and the gestures, and state the contract the feature processors keep.
//
// Values 0 to 3 are the engine dual mask's own types and are handed to it unchanged; None exists
// only here: a feature processor at None passes its input through and never hands None on.
MV_ENUM(QVDualMaskType, QVDualMaskTypeRadial, QVDualMaskTypeLinear, QVDualMaskTypeMirror, QVDualMaskTypeConstant,
        QVDualMaskTypeNone);

// Whether the type has a shape on the canvas (Radial, Linear, Mirror).
bool qv_dualMaskTypeHasWidget(const QVDualMaskType& type);

// The mask geometry in content coordinates (photo pixels, origin top-left, y down). The angle is
// in radians: the mask line runs along (cos angle, sin angle), so a positive angle turns it
// clockwise on screen. The diameter is the circle's (Radial) or the band's width (Mirror). A
// record nobody filled is all zeros.
struct QVDualMaskState {
    MVVector2 center{0, 0};
    double diameter = 0;
    double spread = 0;
    double angle = 0;
};

// The limits the screen keeps a state in. Each pair is an interval whichever end is larger.
struct QVDualMaskStateBounds {
    double minCenterX = 0, minCenterY = 0;
    double maxCenterX = 0, maxCenterY = 0;
    double minSpread = 0, maxSpread = 0;
    double minDiameter = 0, maxDiameter = 0;
};

// `value` clamped to [min(a, b), max(a, b)].
double qv_clampToPair(double value, double a, double b);
// Centre (per axis), spread and diameter clamped into the bounds; the angle is kept.
QVDualMaskState qv_clampDualMaskState(const QVDualMaskState& state, const QVDualMaskStateBounds& bounds);

// What a dual-mask feature processor offers its screen: the mask type and the geometry, in
// content coordinates (`center`, `diameter`) and in the normalized form its input model stores
// (centre per axis over the input size, diameter over the smaller input side; a normalized
// centre of (NaN, NaN) means no mask was placed yet).
class QVDualMaskFeatureProcessing {
public:
    virtual ~QVDualMaskFeatureProcessing() = default;

    virtual QVDualMaskType maskType() const = 0;
    virtual void setMaskType(QVDualMaskType maskType) = 0;

    virtual MVVector2 center() const = 0;
    virtual void setCenter(MVVector2 center) = 0;
    virtual MVVector2 normalizedCenter() const = 0;
    virtual void setNormalizedCenter(MVVector2 center) = 0;

    virtual double diameter() const = 0;
    virtual void setDiameter(double diameter) = 0;
    virtual double normalizedDiameter() const = 0;
    virtual void setNormalizedDiameter(double diameter) = 0;

    virtual double spread() const = 0;
    virtual void setSpread(double spread) = 0;
    virtual double minSpread() const = 0;
    virtual double maxSpread() const = 0;
    virtual double defaultSpread() const = 0;

    virtual double angle() const = 0;
    virtual void setAngle(double angle) = 0;

    // Whether a mask has been placed (the normalized centre is not the (NaN, NaN) pair).
    bool hasPlacedMask() const;
};

// What the widget reads.
class QVDualMaskStateProvider {
public:
    virtual ~QVDualMaskStateProvider() = default;
    virtual QVDualMaskType maskType() const = 0;
    virtual QVDualMaskState maskState() const = 0;
};

// What the gesture behaviour reports to: interactionBegan, any number of state changes, then
// interactionEnded, for one run of overlapping gestures. The delegate's maskType and maskState
// answer with every state it has applied.
class QVDualMaskInteractionDelegate : public QVDualMaskStateProvider {
public:
    virtual void interactionBegan() = 0;
    virtual void interactionChangedState(const QVDualMaskState& state, bool spreadChanged) = 0;
    virtual void interactionEnded() = 0;
};

// The checks a stored input model's mask keys must pass before they reach an engine processor
// (undo steps read back, presets and projects may come from older or damaged stores): a known
// mask type, a normalized centre inside [0, 1] on both axes or the unplaced (NaN, NaN) pair, a
// finite positive normalized diameter, a finite spread and angle. Keys the model lacks are not
// checked here. The error names the key and the value.
pf::Status qv_validateDualMaskInputModel(const pf::Dictionary& model);
