/*
 * Registers the geometry feature's processors, view controllers and crop drawer with the runtime
 * by asking each for its class description.
 */
#include "app/features/geometry/QVGeometryFeatureClasses.h"

#include "app/features/geometry/QVRoundedRectBorderProcessor.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "app/features/geometry/QVVavezidoViewController.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"
#include "app/features/geometry/crop/QVCropBaseViewController.h"
#include "app/features/geometry/crop/QVCropDarkOverlayProcessor.h"
#include "app/features/geometry/crop/QVCropDrawer.h"
#include "app/features/geometry/crop/QVCropViewController.h"
#include "app/features/geometry/crop/QVRefitViewController.h"
#include "app/features/geometry/crop/QVSkewViewController.h"
#include "app/features/geometry/crop/QVTransparencyFlatteningProcessor.h"

// Calling this again is harmless, since a description already made is not built twice. A class
// added to the feature needs its own line here, unless other code asks for its staticClass()
// before it is needed.
void QVGeometryFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVRoundedRectBorderProcessor::staticClass();
    QVVavezidoProcessor::staticClass();
    QVVavezidoViewController::staticClass();
    // This class has no include of its own above; its declaration arrives through one of the other
    // crop headers.
    QVCropProcessor::staticClass();
    QVCropAndPerspectiveProcessor::staticClass();
    QVCropDarkOverlayProcessor::staticClass();
    QVTransparencyFlatteningProcessor::staticClass();
    QVCropDrawer::staticClass();
    QVCropBaseViewController::staticClass();
    QVCropViewController::staticClass();
    QVSkewViewController::staticClass();
    QVCropAndRefitProcessor::staticClass();
    QVRefitViewController::staticClass();
}
