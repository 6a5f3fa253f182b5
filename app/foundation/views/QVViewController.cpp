/*
 * Supplies a QVView with a zero frame as the controller's view.
 */
#include "app/foundation/views/QVViewController.h"

#include "app/foundation/views/QVView.h"

void QVViewController::loadView() {
    setView(QVView::make(pf::Rect::zero()));
}
