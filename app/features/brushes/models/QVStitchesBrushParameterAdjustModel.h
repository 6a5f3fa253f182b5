/*
 * Gives the stitch length and spacing of a stitches brush at both ends of the size slider, on top
 * of the base adjust model's fields. QVStitchesBrushScaleAdjustment reads the four values and
 * blends each pair.
 */
#pragma once

#include "app/features/brushes/models/QVBrushParameterAdjustModel.h"

// A stitches brush's adjust model: the regular fields, and stitch length and spacing that move
// with the size slider.
class QVStitchesBrushParameterAdjustModel : public QVBrushParameterAdjustModel {
    PF_CLASS(QVStitchesBrushParameterAdjustModel, QVBrushParameterAdjustModel)
public:
    // In each pair the MinScale value applies at slider fraction 0 and the MaxScale value at
    // fraction 1.
    PF_READONLY_PROPERTY(double, brushStitchLengthForMinScale, BrushStitchLengthForMinScale, 0.0)
    PF_READONLY_PROPERTY(double, brushStitchLengthForMaxScale, BrushStitchLengthForMaxScale, 0.0)
    PF_READONLY_PROPERTY(double, brushStitchSpacingForMinScale, BrushStitchSpacingForMinScale, 0.0)
    PF_READONLY_PROPERTY(double, brushStitchSpacingForMaxScale, BrushStitchSpacingForMaxScale, 0.0)

    QVBrushParameterAdjustModelType type() const override {
        return QVBrushParameterAdjustModelType(QVBrushParameterAdjustModelTypeStitches);
    }
    const QVBrushParameterAdjustments& adjustments() const override;
    static const MVKeySet& serializableKeyPaths() {
        // Built once, from a copy of the base's keys, so the base's own set does not grow. The
        // strings repeat the property names above, and a new property to be serialized needs its
        // key here too.
        static const MVKeySet keys = [] {
            MVKeySet k = QVBrushParameterAdjustModel::serializableKeyPaths();
            k.insert(k.end(), {"brushStitchLengthForMinScale", "brushStitchLengthForMaxScale", "brushStitchSpacingForMinScale", "brushStitchSpacingForMaxScale"});
            return k;
        }();
        return keys;
    }
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
};
