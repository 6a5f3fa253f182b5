/*
 * Opens the store's rating page over the cell's window when the row is pressed, through the
 * injector's prompt or else the shared one, and only logs a page that fails to open.
 */
#include "app/menu/social/QVMenuRateCell.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/services/StoreRatingPrompt.h"
#include "platform/ui/views/Window.h"

void QVMenuRateCell::buttonPressed() {
    auto injector = pf::Injector::defaultInjector();
    auto prompt = injector ? injector->get<pf::StoreRatingPrompt>() : nullptr;
    if (!prompt) prompt = pf::StoreRatingPrompt::shared();
    auto opened = prompt->openRatingPage(window());
    if (!opened) MVLogError("The rating page cannot open: %s", qv_errorCauseDescription(opened.error()).c_str());
}
