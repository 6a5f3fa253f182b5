/*
 * Drives a one-shot countdown from three lists of event classes. restartObserving() registers the
 * lists and builds the countdown paused, the event methods resume, pause or stop it, and
 * timerAction() ends the arming and strikes. The countdown exists only between those two, so the
 * event methods check timer_ before using it.
 */
#include "app/tutorials/signals/QVSignalTimeout.h"

#include <cmath>

#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "app/foundation/utilities/QVTimer.h"

QVSignalTimeout::~QVSignalTimeout() { cancelTimer(); }

void QVSignalTimeout::cancelTimer() {
    // A running countdown keeps itself alive: pausing unschedules it before it is let go.
    if (timer_) timer_->pause();
    timer_.reset();
}

// Old registrations go first, so that arming twice does not register a class twice. The signal
// must be owned by a shared_ptr, because shared_from_this() is handed to the timer.
void QVSignalTimeout::restartObserving() {
    removeObservations(starters());
    removeObservations(pausers());
    removeObservations(stoppers());
    observeClasses<QVSignalTimeout>(starters(), "starter:", &QVSignalTimeout::starter);
    observeClasses<QVSignalTimeout>(pausers(), "pauser:", &QVSignalTimeout::pauser);
    observeClasses<QVSignalTimeout>(stoppers(), "stopper:", &QVSignalTimeout::stopper);
    cancelTimer();
    timer_ = QVTimer::pausedTimerWithTimeInterval(timeout(), shared_from_this(), "timerAction", false);
}

void QVSignalTimeout::starter(const std::shared_ptr<pf::Object>& event) {
    if (!eventPasses(startPredicate(), event)) return;
    ++startersCounter_;
    // With startersNeeded at 2 the first event only counts, while the second and each later one
    // resume the countdown, also after a pause or stop. A restored count of 2 lets the next
    // starter resume it at once.
    if (startersCounter_ >= startersNeeded() && timer_) timer_->resume();
}

void QVSignalTimeout::pauser(const std::shared_ptr<pf::Object>& event) {
    if (!eventPasses(pausePredicate(), event)) return;
    if (timer_) timer_->pause();
}

void QVSignalTimeout::stopper(const std::shared_ptr<pf::Object>& event) {
    if (!eventPasses(stopPredicate(), event)) return;
    if (timer_) timer_->stop();
}

// Everything is taken down before the delegate hears of the strike: a delegate may call
// restartObserving() in response, and a later cancelTimer() would throw away the new countdown.
void QVSignalTimeout::timerAction() {
    removeObservations(starters());
    removeObservations(pausers());
    removeObservations(stoppers());
    // A fired one-shot countdown still holds its platform timer; cancelling lets both go.
    cancelTimer();
    notifyDelegate();
}

std::optional<pf::Dictionary> QVSignalTimeout::saveState() const {
    pf::Dictionary state;
    state.set(pf::Value("startersCounter"), pf::Value(startersCounter_));
    return state;
}

void QVSignalTimeout::loadStateFrom(const std::optional<pf::Dictionary>& state) {
    // Without a state the count returns to 0, so loading also serves as a reset.
    startersCounter_ = state ? state->get(pf::Value("startersCounter")).uintValue() : 0;
}

pf::Status QVSignalTimeout::didLoad() {
    // The isfinite test is needed for NaN, which compares false with 0 and would pass the second
    // test; a timeout of 0 is accepted.
    if (!std::isfinite(timeout()) || timeout() < 0)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         std::string("A timeout must be a finite number of seconds, not negative"));
    return {};
}

void QVSignalTimeout::describe(pf::ClassDescription<QVSignalTimeout>& d) {
    d.jsonTransformer("starters", eventClassListTransformer());
    d.jsonTransformer("pausers", eventClassListTransformer());
    d.jsonTransformer("stoppers", eventClassListTransformer());
    d.jsonTransformer("startPredicate", QVValueTransformers::qv_transformerForNSPredicate());
    d.jsonTransformer("pausePredicate", QVValueTransformers::qv_transformerForNSPredicate());
    d.jsonTransformer("stopPredicate", QVValueTransformers::qv_transformerForNSPredicate());
    // The name must stay the same as the one given to the timer in restartObserving().
    d.handler("timerAction", [](QVSignalTimeout& s) { s.timerAction(); });
}
