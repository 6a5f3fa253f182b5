/*
 * Runs at most one location manager at a time and keeps the newest fix and heading it reports. A
 * start gets a manager, sets it up and begins both kinds of update; a stop ends them and lets the
 * manager go. The two callbacks store a report only when it comes from the manager held at that
 * moment.
 */
#include "app/camera/QVLocationBehavior.h"

#include "platform/runtime/Injector.h"

void QVLocationBehavior::startMeasuringLocation() {
    const pf::LocationAuthorizationStatus status = pf::LocationManager::authorizationStatus();
    if (status == pf::LocationAuthorizationStatus::Restricted || status == pf::LocationAuthorizationStatus::Denied)
        return;
    if (manager_) stopMeasuringLocation();  // a second start replaces the running manager
    manager_ = pf::Injector::defaultInjector()->get<pf::LocationManager>();
    if (!manager_) manager_ = std::make_shared<pf::LocationManager>();
    // shared_from_this() throws unless a shared_ptr already owns the object, which make() ensures.
    manager_->setDelegate(std::static_pointer_cast<pf::LocationManagerDelegate>(shared_from_this()));
    manager_->requestWhenInUseAuthorization();
    manager_->setDesiredAccuracy(pf::LocationManager::AccuracyBest);
    manager_->setDistanceFilter(pf::LocationManager::DistanceFilterNone);
    manager_->setHeadingFilter(pf::LocationManager::HeadingFilterNone);
    manager_->startUpdatingLocation();
    manager_->startUpdatingHeading();
}

void QVLocationBehavior::stopMeasuringLocation() {
    if (!manager_) return;
    manager_->stopUpdatingHeading();
    manager_->stopUpdatingLocation();
    manager_.reset();
}

void QVLocationBehavior::locationManagerDidUpdateLocations(pf::LocationManager& manager,
                                                           const std::vector<pf::Location>& locations) {
    // A late report from a replaced manager fails the address test, and back() needs at least one
    // fix.
    if (&manager != manager_.get() || locations.empty()) return;
    location_ = locations.back();
}

void QVLocationBehavior::locationManagerDidUpdateHeading(pf::LocationManager& manager, const pf::Heading& heading) {
    if (&manager != manager_.get()) return;
    heading_ = heading;
}
