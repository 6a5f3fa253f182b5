/*
 * Registers the painting and sketch classes by touching each class description once, and the two
 * enumerations by asking for their field names. A new model, processor or screen of these features
 * needs its own line here.
 */
#include "app/features/artistic/QVArtisticFeatureClasses.h"

#include "app/features/artistic/QVPaintingProcessor.h"
#include "app/features/artistic/QVPaintingViewController.h"
#include "app/features/artistic/QVSketchProcessor.h"
#include "app/features/artistic/QVSketchViewController.h"

void QVArtisticFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVPaintingStylizationModel::staticClass();
    QVPaintingCanvasModel::staticClass();
    QVPaintingSamplingTransform::fieldNames();
    QVPaintingProcessor::staticClass();
    QVPaintingViewController::staticClass();
    QVSketchPaperRotation::fieldNames();
    QVSketchProcessor::staticClass();
    QVSketchViewController::staticClass();
}
