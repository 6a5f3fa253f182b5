/*
 * Feeds the app-events service from the bus along two paths. Each bus object goes to the logger,
 * through its decorator and the class-based mapping, and comes back to the manager as a finished
 * app event to log. Lifecycle events also reach the manager directly, where becoming active is
 * reported as an activation. Nothing flows until start() has connected the delegate and both
 * observers.
 */
#include "app/analytics/QVFacebookManager.h"

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"

std::shared_ptr<QVFacebookLogger> QVFacebookLogger::make() {
    auto logger = std::make_shared<QVFacebookLogger>();
    // Set here because the decorator needs a shared pointer to the logger, which exists only once
    // make_shared has returned.
    logger->decorator_.setDelegate(std::static_pointer_cast<QVAnalyticsEventDecoratorDelegate>(logger));
    return logger;
}

void QVFacebookLogger::setDelegate(std::weak_ptr<QVFacebookLoggerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void QVFacebookLogger::handleEvent(const std::shared_ptr<pf::Object>& event) { decorator_.handleEvent(event); }

void QVFacebookLogger::handleDecoratedEvent(const QVDecoratedEvent& event) { post(qv_appEventFor(event)); }

void QVFacebookLogger::post(const std::optional<QVFacebookAppEvent>& event) {
    if (!event) return;
    std::shared_ptr<QVFacebookLoggerDelegate> delegate;
    {
        // The lock covers only taking the strong pointer. The delegate is called after its
        // release, so it may call setDelegate() without deadlock and stays alive during the call.
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (delegate) delegate->didProduceAppEvent(*event);
}

std::shared_ptr<QVFacebookManager> QVFacebookManager::make(std::shared_ptr<QVFacebookLogger> logger,
                                                           std::shared_ptr<pf::AppEventsService> service) {
    auto manager = std::make_shared<QVFacebookManager>();
    manager->logger_ = std::move(logger);
    manager->service_ = std::move(service);
    return manager;
}

void QVFacebookManager::start() {
    auto self = std::static_pointer_cast<QVFacebookManager>(shared_from_this());
    // Connected before the bus observers, so that the first event observed already finds a
    // delegate.
    logger_->setDelegate(std::static_pointer_cast<QVFacebookLoggerDelegate>(self));
    auto bus = QVEventBus::instance();
    bus->observeClass(&QVAppLifecycleEvent::staticClass(), self, "handleLifecycleEvent:",
                      &QVFacebookManager::handleLifecycleEvent);
    bus->observeClass(&pf::Object::staticClass(), logger_, "handleEvent:", &QVFacebookLogger::handleEvent);
}

void QVFacebookManager::handleLifecycleEvent(const std::shared_ptr<pf::Object>& event) {
    if (event->isKindOfClass(QVAppLifecycleEvent::staticClass()) &&
        static_cast<const QVAppLifecycleEvent&>(*event).type() == QVAppLifecycleEvent::DidBecomeActive)
        service_->activateApp();
}

void QVFacebookManager::didProduceAppEvent(const QVFacebookAppEvent& event) {
    service_->logEvent(event.name, event.parameters);
}
