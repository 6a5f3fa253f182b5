/*
 * Turns pan steps into moves of the drawer's body and lets the drawer correct each centre before
 * the view takes it. didPan adds the finger's movement to the present centre and goes through
 * setCenter, so drags and direct moves share one path. The drawer is held weakly; once it is gone,
 * centres are applied as given and nobody is told.
 */
#include "app/library/drawer/QVDrawerBodyView.h"

#include "app/library/drawer/QVDrawerView.h"
#include "platform/ui/input/PanGestureRecognizer.h"

std::shared_ptr<QVDrawerBodyView> QVDrawerBodyView::make(const std::shared_ptr<QVDrawerView>& drawer) {
    auto body = std::make_shared<QVDrawerBodyView>(pf::Rect::zero());
    body->drawer_ = drawer;
    return body;
}

void QVDrawerBodyView::setCenter(pf::Point center) {
    auto drawer = drawer_.lock();
    if (drawer) {
        center = drawer->draggableViewAdjustCenter(center);
        drawer->draggableViewWillChangeCenterTo(center);
    }
    pf::View::setCenter(center);
    if (drawer) drawer->draggableViewDidChangeCenterTo(center);
}

void QVDrawerBodyView::didPan(pf::PanGestureRecognizer& recognizer) {
    auto drawer = drawer_.lock();
    const pf::GestureRecognizerState state = recognizer.state();
    if (state == pf::GestureRecognizerState::Began && drawer) drawer->draggableViewDidBeginDragging();
    auto container = superview();
    const pf::Point translation = recognizer.translationInView(container.get());
    setCenter(center() + translation);
    // The translation adds up from its last reset, so it is zeroed after use: a finger at 5 and
    // then at 12 yields steps of 5 and 7, not 5 and 12.
    recognizer.setTranslation(pf::Point::zero(), container.get());
    if (state == pf::GestureRecognizerState::Ended && drawer)
        drawer->draggableViewDidEndDraggingWithVelocity(recognizer.velocityInView(container.get()));
}
