#include "app/features/geometry/QVGeometryFeatureClasses.h"

#include "app/features/geometry/QVRoundedRectBorderProcessor.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/features/geometry/QVVavezidoViewController.h"

void QVGeometryFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVRoundedRectBorderProcessor::staticClass();
    QVVavezidoProcessor::staticClass();
    QVVavezidoViewController::staticClass();
}
