#include "app/export/sharers/QVSharerClasses.h"

#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/export/sharers/QVProjectSharer.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "platform/runtime/ClassRegistry.h"

void QVSharersRegisterClasses() {
    pf::registerClasses<QVSharer, QVSharerViewModel, QVSharerViewModels>();
    QVSharer::registerSharerClass<QVCameraRollSharer>();
    QVSharer::registerSharerClass<QVProjectSharer>();
}
