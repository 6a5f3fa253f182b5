/*
 * Splits app-event reporting into two halves joined by a small delegate interface: one maps bus
 * traffic, the other talks to the service. The manager owns the logger while the logger refers
 * back weakly, so the two do not keep each other alive in a circle. Both are made through make(),
 * and reporting begins with start().
 */
#pragma once

#include <memory>
#include <mutex>

#include "app/analytics/QVAnalyticsEventDecorator.h"
#include "app/analytics/QVFacebookAppEvent.h"
#include "platform/analytics/ReportingServices.h"
#include "platform/runtime/ClassDescription.h"

class QVFacebookLoggerDelegate {
public:
    virtual ~QVFacebookLoggerDelegate() = default;
    virtual void didProduceAppEvent(const QVFacebookAppEvent& event) = 0;
};

// Turns bus events into app events through a decorator of its own.
class QVFacebookLogger : public pf::Object, public QVAnalyticsEventDecoratorDelegate {
    PF_CLASS(QVFacebookLogger, pf::Object)
public:
    static std::shared_ptr<QVFacebookLogger> make();
    void setDelegate(std::weak_ptr<QVFacebookLoggerDelegate> delegate);
    void handleEvent(const std::shared_ptr<pf::Object>& event);
    void handleDecoratedEvent(const QVDecoratedEvent& event) override;
    // Does nothing for an empty event or once the delegate has gone.
    void post(const std::optional<QVFacebookAppEvent>& event);

private:
    QVAnalyticsEventDecorator decorator_;
    std::mutex mutex_;
    std::weak_ptr<QVFacebookLoggerDelegate> delegate_;
};

// Reports app events, and the application's activation, to the app-events service.
class QVFacebookManager : public pf::Object, public QVFacebookLoggerDelegate {
    PF_CLASS(QVFacebookManager, pf::Object)
public:
    static std::shared_ptr<QVFacebookManager> make(std::shared_ptr<QVFacebookLogger> logger,
                                                   std::shared_ptr<pf::AppEventsService> service);
    // Needs a manager held by a shared pointer, as make() returns it, because it passes itself on
    // as delegate and observer.
    void start();
    void handleLifecycleEvent(const std::shared_ptr<pf::Object>& event);
    void didProduceAppEvent(const QVFacebookAppEvent& event) override;

private:
    std::shared_ptr<QVFacebookLogger> logger_;
    std::shared_ptr<pf::AppEventsService> service_;
};
