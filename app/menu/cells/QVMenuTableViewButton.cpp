/*
 * Prolongs a button's highlight beyond the touch by means of a timer and the main queue. The start
 * of a touch cancels any wait and queues the highlight; its end or cancellation queues the start
 * of the timer, and the timer's firing removes the highlight. Both steps go through the same
 * queue, which keeps them in order even when a tap begins and ends within one turn.
 */
#include "app/menu/cells/QVMenuTableViewButton.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVTimer.h"
#include "platform/foundation/DispatchQueue.h"

std::shared_ptr<QVMenuTableViewButton> QVMenuTableViewButton::make(const pf::Rect& frame) {
    return std::make_shared<QVMenuTableViewButton>(frame);
}

QVMenuTableViewButton::QVMenuTableViewButton(const pf::Rect& frame) : pf::Button(pf::ButtonType::Custom, frame) {}

QVMenuTableViewButton::~QVMenuTableViewButton() {
    // A wait still running ends with the button.
    stopTimer();
}

void QVMenuTableViewButton::setHighlightingDuration(double highlightingDuration) {
    // Not-a-number fails here, since any comparison with it is false; 0 passes and means no extra
    // time.
    MVParameterAssert(highlightingDuration >= minHighlightingDuration,
                      "highlightingDuration >= self.minHighlightingDuration");
    MVParameterAssert(highlightingDuration <= maxHighlightingDuration,
                      "highlightingDuration <= self.maxHighlightingDuration");
    highlightingDuration_ = highlightingDuration;
}

void QVMenuTableViewButton::touchesBegan(const pf::TouchList& touches, pf::Event* event) {
    pf::Button::touchesBegan(touches, event);
    // Without this the wait of an earlier tap would cut the new highlight short: with a timer due
    // at 0.6 s and a second touch at 0.4 s, the highlight would vanish 0.2 s into that touch.
    stopTimer();
    // The platform's own highlight of a quick tap may end within this turn; this one comes after.
    std::weak_ptr<QVMenuTableViewButton> weakSelf = std::static_pointer_cast<QVMenuTableViewButton>(shared_from_this());
    pf::DispatchQueue::main()->async([weakSelf] {
        if (auto self = weakSelf.lock()) self->setHighlighted(true);
    });
}

void QVMenuTableViewButton::touchesEnded(const pf::TouchList& touches, pf::Event* event) {
    pf::Button::touchesEnded(touches, event);
    startTimer();
}

void QVMenuTableViewButton::touchesCancelled(const pf::TouchList& touches, pf::Event* event) {
    pf::Button::touchesCancelled(touches, event);
    // A cancelled touch, such as one that turns into a scroll, needs the timer too, or the queued
    // highlight would stay on.
    startTimer();
}

void QVMenuTableViewButton::removeHighlighting() {
    setHighlighted(false);
    // Clearing the pointer keeps timer() null whenever no wait is running.
    timer_.reset();
}

void QVMenuTableViewButton::stopTimer() {
    if (timer_) timer_->stop();
    timer_.reset();
}

void QVMenuTableViewButton::startTimer() {
    stopTimer();
    // Started from the queue, behind the highlight of the touch's beginning, so that even a
    // duration of 0 ends a highlight that was already set rather than one still to come.
    std::weak_ptr<QVMenuTableViewButton> weakSelf = std::static_pointer_cast<QVMenuTableViewButton>(shared_from_this());
    pf::DispatchQueue::main()->async([weakSelf] {
        if (auto self = weakSelf.lock()) self->scheduleTimer();
    });
}

void QVMenuTableViewButton::scheduleTimer() {
    // Stops again because several calls may have been queued: two quick taps within one turn queue
    // two, and the second replaces the timer of the first.
    stopTimer();
    timer_ = QVTimer::startedTimerWithTimeInterval(highlightingDuration_, shared_from_this(), "removeHighlighting", false);
}

void QVMenuTableViewButton::describe(pf::ClassDescription<QVMenuTableViewButton>& d) {
    // Registers the handler under the name that scheduleTimer() passes as a string; the two must
    // be changed together, as the compiler doesn't compare them.
    d.handler("removeHighlighting", &QVMenuTableViewButton::removeHighlighting);
}
