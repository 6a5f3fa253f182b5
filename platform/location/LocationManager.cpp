/*
 * Holds one process-wide position, heading and authorization state and passes changes to the
 * delegates of the attached managers through blocks on the main queue. The source keeps weak
 * references to managers and copies that list under its lock before calling them. A manager
 * attaches itself once, on its first start or when it gets a delegate, and leaves the list on
 * destruction. Whether it is updating and authorized is checked when the queued block runs, not
 * when the reading is posted.
 */
#include "platform/location/LocationManager.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

#include "platform/foundation/DispatchQueue.h"

namespace pf {

namespace {

// Reads the position from the environment. "51.5,-0.1,35" gives latitude 51.5, longitude -0.1 and
// altitude 35; "51.5;-0.1" is refused because the separator is not a comma. No timestamp is set,
// so deliverLocation supplies one.
std::optional<Location> configuredLocation() {
    const char* text = std::getenv("QUARVEL_LOCATION");
    if (!text || !*text) return std::nullopt;
    std::istringstream in(text);
    Location location;
    char comma = 0;
    if (!(in >> location.latitude >> comma) || comma != ',' || !(in >> location.longitude)) {
        std::fprintf(stderr, "QUARVEL_LOCATION \"%s\" is not \"latitude,longitude[,altitude]\": no location\n", text);
        return std::nullopt;
    }
    // The altitude is optional, and a malformed one does not spoil the position: "51.5,-0.1,x"
    // still yields a fix, with the vertical accuracy left at -1, meaning not known.
    if (in >> comma && comma == ',') {
        double altitude = 0;
        if (in >> altitude) {
            location.altitude = altitude;
            location.verticalAccuracy = 10;
        }
    }
    if (location.latitude < -90 || location.latitude > 90 || location.longitude < -180 || location.longitude > 180) {
        std::fprintf(stderr, "QUARVEL_LOCATION \"%s\" is out of range: no location\n", text);
        return std::nullopt;
    }
    location.horizontalAccuracy = 10;
    return location;
}

std::optional<Heading> configuredHeading() {
    const char* text = std::getenv("QUARVEL_HEADING");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double degrees = std::strtod(text, &end);
    // The number must use up the whole string, so "90deg" is refused. The range test is negated as
    // a whole so that "nan", which strtod accepts, fails it too; 0 passes and 360 does not.
    if (end == text || *end != '\0' || !(degrees >= 0 && degrees < 360)) {
        std::fprintf(stderr, "QUARVEL_HEADING \"%s\" is not a number of degrees from 0 to 360: no heading\n", text);
        return std::nullopt;
    }
    Heading heading;
    heading.trueHeading = degrees;
    heading.magneticHeading = degrees;
    return heading;
}

template <class F>
void callGuarded(const F& f) {
    try {
        f();
    } catch (const std::exception& e) {  // delegates are called from a queued block: nothing may escape it
        std::fprintf(stderr, "Location delegate failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Location delegate failed\n");
    }
}

}  // namespace

LocationSource& LocationSource::shared() {
    static LocationSource* source = new LocationSource();  // outlives every manager
    return *source;
}

LocationSource::LocationSource() {
    reset();
}

// The environment is read before the lock is taken, so the mutex covers only the assignments.
// Attached managers stay in the list and are not told of the reset.
void LocationSource::reset() {
    auto location = configuredLocation();
    auto heading = configuredHeading();
    std::lock_guard lock(mutex_);
    status_ = LocationAuthorizationStatus::NotDetermined;
    location_ = location;
    heading_ = heading;
}

LocationAuthorizationStatus LocationSource::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void LocationSource::setAuthorizationStatus(LocationAuthorizationStatus status) {
    std::vector<std::weak_ptr<LocationManager>> managers;
    {
        std::lock_guard lock(mutex_);
        // Setting the state it already has notifies nobody.
        if (status_ == status) return;
        status_ = status;
        managers = managers_;
    }
    // Runs without the lock: the reference taken here may turn out to be the last one, and the
    // manager's destructor then calls detach, which locks the same mutex.
    for (auto& weak : managers)
        if (auto manager = weak.lock()) manager->deliverAuthorization(status);
}

std::optional<Location> LocationSource::location() const {
    std::lock_guard lock(mutex_);
    return location_;
}

std::optional<Heading> LocationSource::heading() const {
    std::lock_guard lock(mutex_);
    return heading_;
}

// Unlike the authorization state, an equal value is not filtered out, so setting the same position
// twice delivers it twice.
void LocationSource::setLocation(std::optional<Location> location) {
    std::vector<std::weak_ptr<LocationManager>> managers;
    {
        std::lock_guard lock(mutex_);
        location_ = location;
        managers = managers_;
    }
    // Clearing the position is silent: nothing is sent, and later starts find no fix to deliver.
    if (!location) return;
    for (auto& weak : managers)
        if (auto manager = weak.lock()) manager->deliverLocation(*location);
}

void LocationSource::setHeading(std::optional<Heading> heading) {
    std::vector<std::weak_ptr<LocationManager>> managers;
    {
        std::lock_guard lock(mutex_);
        heading_ = heading;
        managers = managers_;
    }
    if (!heading) return;
    for (auto& weak : managers)
        if (auto manager = weak.lock()) manager->deliverHeading(*heading);
}

// Dropping expired entries here keeps the list from growing. Duplicates are not looked for; the
// manager's attached_ flag prevents them.
void LocationSource::attach(const std::shared_ptr<LocationManager>& manager) {
    std::lock_guard lock(mutex_);
    std::erase_if(managers_, [](const std::weak_ptr<LocationManager>& m) { return m.expired(); });
    managers_.push_back(manager);
}

// When called from the manager's destructor its weak reference has already expired, so the entry
// goes by the first test, not by the pointer comparison.
void LocationSource::detach(const LocationManager* manager) {
    std::lock_guard lock(mutex_);
    std::erase_if(managers_, [manager](const std::weak_ptr<LocationManager>& m) {
        auto locked = m.lock();
        return !locked || locked.get() == manager;
    });
}

LocationManager::~LocationManager() {
    if (attached_) LocationSource::shared().detach(this);
}

bool LocationManager::authorized(LocationAuthorizationStatus status) {
    return status == LocationAuthorizationStatus::AuthorizedAlways ||
           status == LocationAuthorizationStatus::AuthorizedWhenInUse;
}

// Returns a strong reference, which keeps the delegate alive through the callback, or null once
// the delegate is gone.
std::shared_ptr<LocationManagerDelegate> LocationManager::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void LocationManager::setDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate) {
    {
        std::lock_guard lock(mutex_);
        delegate_ = delegate;
    }
    // Called after the lock is released, because attachToSource takes the same non-recursive
    // mutex. Setting a null delegate leaves the manager attached.
    if (delegate) attachToSource();
}

void LocationManager::attachToSource() {
    auto self = std::dynamic_pointer_cast<LocationManager>(weak_from_this().lock());
    // A manager not owned by a shared pointer is skipped before attached_ is set, so a later call
    // can still attach it.
    if (!self) return;
    {
        std::lock_guard lock(mutex_);
        if (attached_) return;
        attached_ = true;
    }
    LocationSource::shared().attach(self);
}

void LocationManager::deliverAuthorization(LocationAuthorizationStatus status) {
    std::weak_ptr<LocationManager> weakSelf = std::static_pointer_cast<LocationManager>(shared_from_this());
    // The block holds the manager weakly, so a queued notice does not prolong its life. It carries
    // the status of its own change: two quick changes give two calls, in order.
    DispatchQueue::main()->async([weakSelf, status] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto delegate = self->delegate();
        if (!delegate) return;
        callGuarded([&] { delegate->locationManagerDidChangeAuthorization(*self, status); });
    });
}

void LocationManager::requestWhenInUseAuthorization() {
    {
        std::lock_guard lock(mutex_);
        ++requests_;
    }
    LocationSource& source = LocationSource::shared();
    // Only an undetermined state is granted, and the grant reaches every attached manager, not
    // just this one. The request is counted either way.
    if (source.authorizationStatus() == LocationAuthorizationStatus::NotDetermined)
        source.setAuthorizationStatus(LocationAuthorizationStatus::AuthorizedWhenInUse);
}

unsigned long LocationManager::authorizationRequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

double LocationManager::desiredAccuracy() const {
    std::lock_guard lock(mutex_);
    return desiredAccuracy_;
}
void LocationManager::setDesiredAccuracy(double accuracy) {
    std::lock_guard lock(mutex_);
    desiredAccuracy_ = accuracy;
}
double LocationManager::distanceFilter() const {
    std::lock_guard lock(mutex_);
    return distanceFilter_;
}
void LocationManager::setDistanceFilter(double metres) {
    std::lock_guard lock(mutex_);
    distanceFilter_ = metres;
}
double LocationManager::headingFilter() const {
    std::lock_guard lock(mutex_);
    return headingFilter_;
}
void LocationManager::setHeadingFilter(double degrees) {
    std::lock_guard lock(mutex_);
    headingFilter_ = degrees;
}

bool LocationManager::isUpdatingLocation() const {
    std::lock_guard lock(mutex_);
    return updatingLocation_;
}
bool LocationManager::isUpdatingHeading() const {
    std::lock_guard lock(mutex_);
    return updatingHeading_;
}

// The manager must be owned by a shared pointer. Starting again while already updating delivers
// the current fix again.
void LocationManager::startUpdatingLocation() {
    LocationSource& source = LocationSource::shared();
    bool attach = false;
    {
        std::lock_guard lock(mutex_);
        updatingLocation_ = true;
        attach = !attached_;
        attached_ = true;
    }
    // Attaching before the position is read means a fix set in between is not missed, though it
    // may then arrive twice.
    if (attach) source.attach(std::static_pointer_cast<LocationManager>(shared_from_this()));
    // The current fix, if any, arrives at once, as a receiver's first reading would.
    if (auto location = source.location()) deliverLocation(*location);
}

void LocationManager::startUpdatingHeading() {
    LocationSource& source = LocationSource::shared();
    bool attach = false;
    {
        std::lock_guard lock(mutex_);
        updatingHeading_ = true;
        attach = !attached_;
        attached_ = true;
    }
    if (attach) source.attach(std::static_pointer_cast<LocationManager>(shared_from_this()));
    if (auto heading = source.heading()) deliverHeading(*heading);
}

// The manager stays attached and still hears of authorization changes. Fixes already queued are
// dropped when their blocks run.
void LocationManager::stopUpdatingLocation() {
    std::lock_guard lock(mutex_);
    updatingLocation_ = false;
}

void LocationManager::stopUpdatingHeading() {
    std::lock_guard lock(mutex_);
    updatingHeading_ = false;
}

void LocationManager::deliverLocation(const Location& location) {
    std::weak_ptr<LocationManager> weakSelf = std::static_pointer_cast<LocationManager>(shared_from_this());
    DispatchQueue::main()->async([weakSelf, location] {
        auto self = weakSelf.lock();
        // Checked at delivery, so starting first and requesting authorization next, within one
        // main-queue block, still delivers the fix. A fix dropped here is not kept for later.
        if (!self || !self->isUpdatingLocation() || !authorized(authorizationStatus())) return;
        auto delegate = self->delegate();
        if (!delegate) return;
        Location fix = location;
        // Stamped on the copy at delivery, so the source's own reading stays without a time.
        if (!fix.timestamp) fix.timestamp = Date::now();
        callGuarded([&] { delegate->locationManagerDidUpdateLocations(*self, {fix}); });
    });
}

// Works as deliverLocation does, but a heading carries no timestamp and is passed on unchanged.
void LocationManager::deliverHeading(const Heading& heading) {
    std::weak_ptr<LocationManager> weakSelf = std::static_pointer_cast<LocationManager>(shared_from_this());
    DispatchQueue::main()->async([weakSelf, heading] {
        auto self = weakSelf.lock();
        if (!self || !self->isUpdatingHeading() || !authorized(authorizationStatus())) return;
        auto delegate = self->delegate();
        if (!delegate) return;
        callGuarded([&] { delegate->locationManagerDidUpdateHeading(*self, heading); });
    });
}

}  // namespace pf
