/*
 * Turns the steps of a pan into changes of centre: didPan adds each translation to the present
 * centre, and setCenter lets the delegate adjust the sum before it is applied.
 */
#include "app/toolbars/panes/QVDraggableView.h"

#include "platform/ui/input/PanGestureRecognizer.h"

QVDraggableView::QVDraggableView(const pf::Rect& frame) : pf::View(frame) {}

std::shared_ptr<QVDraggableView> QVDraggableView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVDraggableView>(frame);
    view->setup();
    return view;
}

void QVDraggableView::setup() {
    panGestureRecognizer_ = pf::PanGestureRecognizer::make();
    std::weak_ptr<QVDraggableView> weak = std::static_pointer_cast<QVDraggableView>(shared_from_this());
    panGestureRecognizer_->addAction([weak](pf::GestureRecognizer& recognizer) {
        if (auto view = weak.lock()) view->didPan(static_cast<pf::PanGestureRecognizer&>(recognizer));
    });
    addGestureRecognizer(panGestureRecognizer_);
    setInternalPanRecognizerEnabled(true);
}

void QVDraggableView::setInternalPanRecognizerEnabled(bool enabled) {
    internalPanRecognizerEnabled_ = enabled;
    if (panGestureRecognizer_) panGestureRecognizer_->setEnabled(enabled);
}

void QVDraggableView::setCenter(pf::Point center) {
    // Locked once, so the same delegate receives all three calls even if it is replaced during one
    // of them.
    auto delegate = delegate_.lock();
    if (delegate) {
        center = delegate->draggableViewAdjustCenter(*this, center);
        delegate->draggableViewWillChangeCenterTo(*this, center);
    }
    pf::View::setCenter(center);
    if (delegate) delegate->draggableViewDidChangeCenterTo(*this, center);
}

void QVDraggableView::didPan(pf::PanGestureRecognizer& recognizer) {
    using State = pf::GestureRecognizerState;
    const State state = recognizer.state();
    // Announced before the first move, so the delegate can prepare; QVPaneView stops its animator
    // at this point.
    if (state == State::Began)
        if (auto delegate = delegate_.lock()) delegate->draggableViewDidBeginDragging(*this);
    auto parent = superview();
    const pf::Point translation = recognizer.translationInView(parent.get());
    setCenter(center() + translation);
    // Makes the next translation count from here. A finger that moves 10 points and then 5 more
    // gives steps of 10 and 5; without the reset the second would be 15.
    recognizer.setTranslation({0, 0}, parent.get());
    if (state == State::Ended)
        if (auto delegate = delegate_.lock())
            delegate->draggableViewDidEndDraggingWithVelocity(*this, recognizer.velocityInView(parent.get()));
}
