/*
 * Extends the regular adjust model with the range and exponent for sigma, and reports its own type
 * and adjustments so that code holding the base class gets the edge-avoiding ones.
 */
#pragma once

#include "app/features/brushes/models/QVBrushParameterAdjustModel.h"

// An edge-avoiding brush's adjust model: the regular fields and the sigma curve.
class QVEdgeAvoidingBrushParameterAdjustModel : public QVBrushParameterAdjustModel {
    PF_CLASS(QVEdgeAvoidingBrushParameterAdjustModel, QVBrushParameterAdjustModel)
public:
    // The three names are those QVBrushPolynomialParameterAdjustment builds from "sigma". With the
    // defaults the curve is a straight line: the fraction 0.5 gives 0.01 + 0.99 × 0.5 = 0.505.
    PF_READONLY_PROPERTY(double, minSigma, MinSigma, 0.01)
    PF_READONLY_PROPERTY(double, maxSigma, MaxSigma, 1.0)
    PF_READONLY_PROPERTY(double, sigmaExponent, SigmaExponent, 1.0)

    QVBrushParameterAdjustModelType type() const override {
        return QVBrushParameterAdjustModelType(QVBrushParameterAdjustModelTypeEdgeAvoiding);
    }
    const QVBrushParameterAdjustments& adjustments() const override;
    static const MVKeySet& serializableKeyPaths() {
        // Built once, from a copy of the base class's keys: the regular fields stay in the list
        // and the base's own list is not changed.
        static const MVKeySet keys = [] {
            MVKeySet k = QVBrushParameterAdjustModel::serializableKeyPaths();
            k.insert(k.end(), {"minSigma", "maxSigma", "sigmaExponent"});
            return k;
        }();
        return keys;
    }
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
};
