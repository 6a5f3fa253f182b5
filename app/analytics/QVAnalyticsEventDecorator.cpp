/*
 * Adds context to a stream of events and hands each one to a delegate. handleEvent first updates
 * the remembered value and screen, then builds the decoration from them, and last calls the
 * delegate with the lock released. Start times wait in a map under the activity's name until the
 * matching end event takes them out. Events of other classes still reach the delegate, but without
 * a decoration.
 */
#include "app/analytics/QVAnalyticsEventDecorator.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVImageEvent.h"
#include "app/foundation/events/QVPrintEvent.h"
#include "app/foundation/events/QVPushNotificationEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "platform/foundation/Clock.h"

void QVAnalyticsEventDecorator::setDelegate(std::weak_ptr<QVAnalyticsEventDecoratorDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

bool QVAnalyticsEventDecorator::isDecoratedClass(const pf::Object& event) {
    for (const pf::Class* cls : {&QVButtonPressedEvent::staticClass(), &QVGestureEvent::staticClass(),
                                 &QVImageEvent::staticClass(), &QVScreenEvent::staticClass(),
                                 &QVShareEvent::staticClass(), &QVVisibilityChangedEvent::staticClass(),
                                 &QVPrintEvent::staticClass(), &QVPushNotificationEvent::staticClass()})
        if (event.isKindOfClass(*cls)) return true;
    return false;
}

// Screens, gestures and visibility changes are the timed classes. An empty screen key becomes a
// missing name, which handleEvent refuses to time.
std::optional<QVAnalyticsEventDecorator::Timing> QVAnalyticsEventDecorator::timingOf(const pf::Object& event) {
    if (event.isKindOfClass(QVScreenEvent::staticClass())) {
        const auto& screen = static_cast<const QVScreenEvent&>(event);
        return Timing{screen.key().empty() ? std::nullopt : std::optional<std::string>(screen.key()), screen.isStart()};
    }
    if (event.isKindOfClass(QVGestureEvent::staticClass())) {
        const auto& gesture = static_cast<const QVGestureEvent&>(event);
        return Timing{gesture.gestureName(), gesture.isStart()};
    }
    if (event.isKindOfClass(QVVisibilityChangedEvent::staticClass())) {
        const auto& visibility = static_cast<const QVVisibilityChangedEvent&>(event);
        return Timing{visibility.itemName(), visibility.isStart()};
    }
    return std::nullopt;
}

void QVAnalyticsEventDecorator::handleEvent(const std::shared_ptr<pf::Object>& event) {
    MVParameterAssert(event != nullptr, "Event can't be nil");
    QVDecoratedEvent decorated{event, std::nullopt};
    std::shared_ptr<QVAnalyticsEventDecoratorDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        // Both updates come before the decoration is built, so a screen's start event already
        // carries its own key as the current feature. A screen's end leaves the feature as it is.
        if (event->isKindOfClass(QVValueAdjustedEvent::staticClass()))
            lastValue_ = static_cast<const QVValueAdjustedEvent&>(*event).value();
        if (event->isKindOfClass(QVScreenEvent::staticClass())) {
            const auto& screen = static_cast<const QVScreenEvent&>(*event);
            if (screen.isStart()) currentFeature_ = screen.key();
        }
        if (isDecoratedClass(*event)) {
            QVAnalyticsDecoration decoration;
            if (auto timing = timingOf(*event)) {
                if (!timing->name) {
                    // A caller error; raising inside a bus delivery would fail the poster, so the
                    // event is reported and not delivered.
                    MVLogError("Event can't be nil: %s", event->description().c_str());
                    return;
                }
                const double now = pf::Clock::shared()->now();
                if (timing->isStart) {
                    // A repeated start keeps the first time: starts at 10 and 12 followed by an
                    // end at 15 give a duration of 5.
                    startTimes_.try_emplace(*timing->name, now);
                } else if (auto found = startTimes_.find(*timing->name); found != startTimes_.end()) {
                    // Erasing the entry lets the next start with this name count afresh. An end
                    // without a recorded start keeps the duration 0.
                    decoration.duration = now - found->second;
                    startTimes_.erase(found);
                }
            }
            decoration.currentFeature = currentFeature_;
            decoration.lastValue = lastValue_;
            decorated.decoration = decoration;
        }
        // Locking the weak pointer here keeps the delegate alive through the call below, even if
        // setDelegate replaces it meanwhile.
        delegate = delegate_.lock();
    }
    // The mutex is not recursive, so a delegate that calls currentFeature() or lastValue() would
    // deadlock if it were still held. Since the call is outside the lock, events from two threads
    // may arrive in another order than they were decorated in.
    if (delegate) delegate->handleDecoratedEvent(decorated);
}

std::optional<std::string> QVAnalyticsEventDecorator::currentFeature() const {
    std::lock_guard lock(mutex_);
    return currentFeature_;
}

double QVAnalyticsEventDecorator::lastValue() const {
    std::lock_guard lock(mutex_);
    return lastValue_;
}

bool QVAnalyticsEventDecorator::hasStartTime(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return startTimes_.count(name) != 0;
}
