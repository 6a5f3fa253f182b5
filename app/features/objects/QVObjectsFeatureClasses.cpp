/*
 * Runs the registration of the sticker, text and meme screens' classes in one call, with the
 * shared base screen ahead of the two screens here that derive from it. A further class that has
 * to be found by name needs its own line.
 */
#include "app/features/objects/QVObjectsFeatureClasses.h"

#include "app/features/objects/QVDecalsViewController.h"
#include "app/features/objects/QVTypeViewController.h"
#include "app/features/objects/meme/QVMemeProcessor.h"
#include "app/features/objects/meme/QVMemeText.h"
#include "app/features/objects/meme/QVMemeViewController.h"
#include "app/features/objects/text/QVTextEditBehavior.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "app/vg/undo/QVVGUndoBehavior.h"

void QVObjectsFeaturesRegisterClasses() {
    // The stickers' import models are read from the model by class name.
    QVVGRegisterClasses();
    QVVGRegisterUndoClasses();
    // createImageProcessor() checks the class named by the screen's model against this one.
    QVVGFeatureProcessor::staticClass();
    QVVGBaseViewController::staticClass();
    QVDecalsViewController::staticClass();
    QVTextEditBehavior::staticClass();
    QVVGTextEditBehavior::staticClass();
    QVTypeViewController::staticClass();
    QVMemeText::staticClass();
    QVMemeTextProvider::staticClass();
    QVMemeProcessor::staticClass();
    QVMemeViewController::staticClass();
}
