/*
 * Registers the model, processor and view controller classes of the collage, mixer, border and
 * frame features in one call. The list is kept by hand, so a class added to these features is
 * registered here only once it has its own line.
 */
#include "app/features/compose/QVComposeFeatureClasses.h"

#include "app/features/compose/QVCollageGridModel.h"
#include "app/features/compose/QVMixerProcessor.h"
#include "app/features/compose/QVMixerViewController.h"
#include "app/features/compose/QVPhotoInFrameViewController.h"
#include "app/features/compose/border/QVBorderModel.h"
#include "app/features/compose/border/QVBorderProcessor.h"
#include "app/features/compose/border/QVBorderViewController.h"
#include "app/features/compose/border/QVBorderWithTransformProcessor.h"
#include "app/features/compose/collage/QVCollageGridWrapModel.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/features/compose/collage/QVCollageViewController.h"
#include "app/features/compose/frame/QVFrameViewController.h"
#include "app/features/compose/frame/QVFrameWithTransformProcessor.h"

void QVComposeFeaturesRegisterClasses() {
    // Describing a class registers it; each description runs once, under the static's guard.
    QVQuad::staticClass();
    // The value each staticClass() call returns is ignored, since the call is made for its effect
    // alone. A second run of this function describes nothing again.
    QVCollageGridModel::staticClass();
    QVCollageGridWrapModel::staticClass();
    QVCollageImageModel::staticClass();
    QVCollageProcessor::staticClass();
    QVCollageViewController::staticClass();
    QVMixerProcessor::staticClass();
    QVMixerViewController::staticClass();
    QVBorderModel::staticClass();
    // The border's internal processor has a line of its own beside QVBorderProcessor, as each
    // class is registered by its own call.
    QVBorderInternalProcessor::staticClass();
    QVBorderProcessor::staticClass();
    QVBorderWithTransformProcessor::staticClass();
    QVFrameWithTransformProcessor::staticClass();
    QVPhotoInFrameViewController::staticClass();
    QVFrameViewController::staticClass();
    QVBorderViewController::staticClass();
}
