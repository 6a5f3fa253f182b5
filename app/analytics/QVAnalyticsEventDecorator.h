#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/runtime/Object.h"

// The three values a decorator writes onto an event of a decorated class: the seconds since the
// matching start (end events only), the last adjusted value and the key of the last started screen.
struct QVAnalyticsDecoration {
    double duration = 0;
    double lastValue = 0;
    std::optional<std::string> currentFeature;
};

// An event as a decorator hands it on: the event, with its decoration when its class is one of
// the decorated ones. The decoration is kept with the event for the delivery it belongs to, so the
// events themselves carry nothing of analytics.
struct QVDecoratedEvent {
    std::shared_ptr<pf::Object> event;
    std::optional<QVAnalyticsDecoration> decoration;
};

class QVAnalyticsEventDecoratorDelegate {
public:
    virtual ~QVAnalyticsEventDecoratorDelegate() = default;
    virtual void handleDecoratedEvent(const QVDecoratedEvent& event) = 0;
};

// Keeps the context of the event stream for one logger: when each timed activity started, the last
// adjusted value and the most recently started screen. Timing uses the shared clock. Events may
// arrive from several threads at once; each is handled whole under the decorator's lock, and the
// delegate is called outside it. A timed event without a name is logged as an error and dropped.
class QVAnalyticsEventDecorator {
public:
    void setDelegate(std::weak_ptr<QVAnalyticsEventDecoratorDelegate> delegate);
    void handleEvent(const std::shared_ptr<pf::Object>& event);

    // Whether the event's class (or a base) carries decorated properties.
    static bool isDecoratedClass(const pf::Object& event);
    // The timed name and start flag of an event of a timed class; nothing for other classes.
    struct Timing {
        std::optional<std::string> name;
        bool isStart = false;
    };
    static std::optional<Timing> timingOf(const pf::Object& event);

    std::optional<std::string> currentFeature() const;
    double lastValue() const;
    bool hasStartTime(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::weak_ptr<QVAnalyticsEventDecoratorDelegate> delegate_;
    std::map<std::string, double> startTimes_;
    std::optional<std::string> currentFeature_;
    double lastValue_ = 0;
};
