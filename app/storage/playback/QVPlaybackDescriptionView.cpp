/*
 * Shows a short text in a translucent view that hides itself again. The factory builds the view
 * and runs setup, which makes the label and pins it to the edges; each show sets the text,
 * replaces the one-shot timer and fades in, and the timer's callback fades out.
 */
#include "app/storage/playback/QVPlaybackDescriptionView.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVFonts.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/utilities/QVTimer.h"
#include "platform/ui/layout/LayoutConstraint.h"

void QVPlaybackDescriptionView::describe(pf::ClassDescription<QVPlaybackDescriptionView>& d) {
    // The timer is given this handler by name, so the string must match the one in
    // showWithDescription.
    d.handler("timerCallback", &QVPlaybackDescriptionView::timerCallback);
}

QVPlaybackDescriptionView::QVPlaybackDescriptionView(const pf::Rect& frame) : QVTransparentView(frame) {}

// Use this rather than the bare constructor: without setup there is no label, and the other
// methods dereference it.
std::shared_ptr<QVPlaybackDescriptionView> QVPlaybackDescriptionView::make(const pf::Rect& frame) {
    auto view = std::make_shared<QVPlaybackDescriptionView>(frame);
    view->setup();
    return view;
}

QVPlaybackDescriptionView::~QVPlaybackDescriptionView() {
    if (timer_) timer_->stop();
}

void QVPlaybackDescriptionView::setup() {
    setBackgroundColor(qv_backgroundColor().withAlpha(0.5));
    label_ = std::make_shared<pf::Label>(pf::Rect::zero());
    label_->setTextAlignment(pf::TextAlignment::Center);
    label_->setTextColor(qv_activeColor());
    label_->setFont(qv_playbackDescriptionFont());
    addSubview(label_);
    if (pf::Status s = label_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Playback description layout: %s", s.error().description().c_str());
    pf::Status layout = pf::LayoutConstraint::activate({
        label_->leftAnchor().constraintEqualTo(leftAnchor(), horizontalInset),
        label_->rightAnchor().constraintEqualTo(rightAnchor(), -horizontalInset),
        label_->topAnchor().constraintEqualTo(topAnchor()),
        label_->bottomAnchor().constraintEqualTo(bottomAnchor()),
    });
    if (!layout) MVLogError("Playback description layout: %s", layout.error().description().c_str());
}

pf::Size QVPlaybackDescriptionView::intrinsicContentSize() const {
    // A label 100 points wide gives 100 + 2 * 16 = 132 by 33.
    return pf::Size{label_->intrinsicContentSize().width + 2 * horizontalInset, height};
}

void QVPlaybackDescriptionView::showWithDescription(const std::string& description, double duration) {
    label_->setText(description);
    if (pf::Status s = invalidateIntrinsicContentSize(); !s)
        MVLogError("Playback description layout: %s", s.error().description().c_str());
    // A timer left from an earlier show would hide the new text too soon.
    if (timer_) timer_->stop();
    // The interval includes the fade-in: for a duration of 2 the callback comes after 2.25 s, and
    // the view is gone at about 2.5 s.
    timer_ = QVTimer::startedTimerWithTimeInterval(duration + fadeDuration, shared_from_this(), "timerCallback", false);
    qv_showViewWithDuration(*this, fadeDuration);
}

void QVPlaybackDescriptionView::timerCallback() {
    qv_hideViewWithDuration(*this, fadeDuration);
    timer_.reset();
}
