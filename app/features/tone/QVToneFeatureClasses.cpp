#include "app/features/tone/QVToneFeatureClasses.h"

#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVClarityViewController.h"

void QVToneFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVClarityInternalProcessor::staticClass();
    QVClarityProcessor::staticClass();
    QVClarityViewController::staticClass();
}
