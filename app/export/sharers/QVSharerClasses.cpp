/*
 * Fills the registries that loading the sharer list depends on: the platform's registry gets the
 * base sharer and the model classes, and QVSharer's own gets the concrete kinds. It must run
 * before the list is read, since entries look up their kinds by class name while loading.
 */
#include "app/export/sharers/QVSharerClasses.h"

#include "app/export/animated/QVAnimatedSessionSharer.h"
#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/export/sharers/QVDocumentInteractionSharer.h"
#include "app/export/sharers/QVMailSharer.h"
#include "app/export/sharers/QVMessageSharer.h"
#include "app/export/sharers/QVPrintSharer.h"
#include "app/export/sharers/QVProjectSharer.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSocialSharer.h"
#include "platform/runtime/ClassRegistry.h"

void QVSharersRegisterClasses() {
    pf::registerClasses<QVSharer, QVSharerViewModel, QVSharerViewModels>();
    // A new kind needs a line here, or its list entry is dropped on loading. The order of these
    // lines does not order the sharer list, which follows its own entries.
    QVSharer::registerSharerClass<QVCameraRollSharer>();
    QVSharer::registerSharerClass<QVProjectSharer>();
    QVSharer::registerSharerClass<QVDocumentInteractionSharer>();
    QVSharer::registerSharerClass<QVInstagramSharer>();
    QVSharer::registerSharerClass<QVWhatsAppSharer>();
    QVSharer::registerSharerClass<QVOtherAppsSharer>();
    QVSharer::registerSharerClass<QVMessageSharer>();
    QVSharer::registerSharerClass<QVSocialSharer>();
    QVSharer::registerSharerClass<QVTwitterSharer>();
    QVSharer::registerSharerClass<QVFacebookSharer>();
    QVSharer::registerSharerClass<QVPrintSharer>();
    QVSharer::registerSharerClass<QVMailSharer>();
    QVSharer::registerSharerClass<QVAnimatedSessionSharer>();
}
