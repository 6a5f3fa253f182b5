/*
 * Opens the intro from its settings row and, as the intro's delegate, passes its finish on to the
 * menu.
 */
#include "app/tutorials/intro/QVMenuIntroItem.h"

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"

// The selection and the button event come before the intro is loaded, so they happen even when no
// intro can be shown.
void QVMenuIntroCell::buttonPressed() {
    auto row = item();
    if (!row) return;
    auto delegate = this->delegate();
    if (delegate) delegate->menuCellShouldBeSelected(*this, false);
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(row->keyPath()));
    auto intro = QVIntroViewController::introViewControllerForIntroPresentation();
    if (!intro) return;  // logged where the presentation was refused
    intro->setDelegate(std::dynamic_pointer_cast<QVMenuIntroCell>(shared_from_this()));
    if (delegate) delegate->menuCellShouldPresentViewController(*this, intro);
}

void QVMenuIntroCell::introViewControllerDidFinish() {
    if (auto delegate = this->delegate()) delegate->menuCellShouldDismissViewController(*this);
}
