/*
 * Fills the class registry for the brush screens by asking for each class and dropping the result:
 * the models and helpers go first, then the processors, then the screens from the base down.
 */
#include "app/features/brushes/screens/QVBrushScreensFeatureClasses.h"

#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/brushes/models/QVBrushParameterAdjustModelListProvider.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/brushes/processors/QVDirectPaintingProcessor.h"
#include "app/features/brushes/screens/QVDoodleViewController.h"
#include "app/features/brushes/screens/QVEffectsViewController.h"

void QVBrushScreensFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVBrushWrapperModel::registerClasses();
    QVMaskBehavior::registerClasses();
    QVBrushParameterAdjustModelListProvider::staticClass();
    QVBrushOverlayModelHolder::staticClass();
    QVBrushesProcessor::staticClass();
    QVDirectPaintingProcessor::staticClass();
    // The list is written out by hand, so a new brush screen needs its own line here to be
    // registered by this call.
    QVBrushesBaseViewController::staticClass();
    QVDirectPaintingViewController::staticClass();
    QVDoodleViewController::staticClass();
    QVEffectsViewController::staticClass();
}
