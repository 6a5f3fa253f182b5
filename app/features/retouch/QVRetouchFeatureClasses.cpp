/*
 * Builds the class descriptions of the Heal and Reshape features by calling an accessor on each
 * type and dropping the result. Repeated calls merely pass the statics' guards, so the function
 * needs no flag or lock of its own. A new class here needs its own line.
 */
#include "app/features/retouch/QVRetouchFeatureClasses.h"

#include "app/features/retouch/QVCircularPatchProcessor.h"
#include "app/features/retouch/QVHealViewController.h"
#include "app/features/retouch/QVReshapeMode.h"
#include "app/features/retouch/QVReshapePlaybackStep.h"
#include "app/features/retouch/QVReshapeProcessor.h"
#include "app/features/retouch/QVReshapeUndoBehavior.h"
#include "app/features/retouch/QVReshapeViewController.h"

void QVRetouchFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVCircularPatchInternalProcessor::staticClass();
    QVCircularPatchProcessor::staticClass();
    QVHealViewController::staticClass();
    QVReshapeMode::fieldNames();
    QVReshapeProcessor::staticClass();
    QVReshapeTransactionMetadata::staticClass();
    QVReshapePlaybackStep::staticClass();
    QVReshapePlaybackSnapshot::staticClass();
    QVReshapeUndoBehavior::staticClass();
    QVReshapeViewController::staticClass();
}
