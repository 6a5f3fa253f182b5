/*
 * Registers the sharer classes first, then runs the print sharer's own set-up.
 */
#include "app/export/sharers/QVSharersSetup.h"

#include "app/export/sharers/QVPrintSharer.h"
#include "app/export/sharers/QVSharerClasses.h"

void QVSharersSetup::setupSharers() {
    QVSharersRegisterClasses();
    QVPrintSharer::setupPrintSharer();
}
