/*
 * Makes the tone features' classes known to the class registry by touching each one's staticClass.
 * The returned class objects are ignored, as the registration done on first use is what matters.
 * Later calls find the statics already initialised and change nothing.
 */
#include "app/features/tone/QVToneFeatureClasses.h"

#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/duo/QVDuoViewController.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/target/QVTargetViewController.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftViewController.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVAnalogViewController.h"
#include "app/features/tone/QVBWViewController.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "app/features/tone/QVUrbanViewController.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/adjust/QVAdjustViewController.h"
#include "app/features/tone/adjust/QVCurvesControlPoints.h"

// Call this before a class here is looked up by name: a lookup from a string does not itself run
// staticClass, so a class not yet touched would not be found.
void QVToneFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVClarityInternalProcessor::staticClass();
    QVClarityProcessor::staticClass();
    // First use runs the screen's describe, which installs the initialiser that takes a session
    // and a navigation state.
    QVClarityViewController::staticClass();
    QVTargetInternalProcessor::staticClass();
    QVTargetProcessor::staticClass();
    QVDuoInternalProcessor::staticClass();
    QVDuoProcessor::staticClass();
    QVTiltShiftProcessor::staticClass();
    QVTargetViewController::staticClass();
    QVDuoViewController::staticClass();
    QVTiltShiftViewController::staticClass();
    QVBWInternalProcessor::staticClass();
    QVBWProcessor::staticClass();
    QVAnalogInternalProcessor::staticClass();
    QVAnalogProcessor::staticClass();
    // Its description also brings in the handlers for filter and border items, which are found by
    // name.
    QVBWViewController::staticClass();
    QVAnalogViewController::staticClass();
    QVUrbanProcessor::staticClass();
    QVUrbanViewController::staticClass();
    QVCurvesControlPoints::staticClass();
    QVAdjustInternalProcessor::staticClass();
    QVAdjustProcessor::staticClass();
    QVAdjustViewController::staticClass();
}
