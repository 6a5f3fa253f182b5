#include "app/features/retouch/QVRetouchFeatureClasses.h"

#include "app/features/retouch/QVCircularPatchProcessor.h"
#include "app/features/retouch/QVHealViewController.h"

void QVRetouchFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVCircularPatchInternalProcessor::staticClass();
    QVCircularPatchProcessor::staticClass();
    QVHealViewController::staticClass();
}
