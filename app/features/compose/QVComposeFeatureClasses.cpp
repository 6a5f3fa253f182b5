#include "app/features/compose/QVComposeFeatureClasses.h"

#include "app/features/compose/QVCollageGridModel.h"
#include "app/features/compose/QVMixerProcessor.h"
#include "app/features/compose/QVMixerViewController.h"
#include "app/features/compose/collage/QVCollageGridWrapModel.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/features/compose/collage/QVCollageViewController.h"

void QVComposeFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVQuad::staticClass();
    QVCollageGridModel::staticClass();
    QVCollageGridWrapModel::staticClass();
    QVCollageImageModel::staticClass();
    QVCollageProcessor::staticClass();
    QVCollageViewController::staticClass();
    QVMixerProcessor::staticClass();
    QVMixerViewController::staticClass();
}
