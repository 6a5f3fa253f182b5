#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/location/Location.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {

class LocationManager;

// The platform's authorization states for location services.
enum class LocationAuthorizationStatus : int {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

// What a location manager tells its delegate, on the main queue.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // The fixes since the last call, oldest first (never empty).
    virtual void locationManagerDidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) = 0;
    virtual void locationManagerDidUpdateHeading(LocationManager& manager, const Heading& heading) = 0;
    // The source's authorization changed (the user changed it in the system's settings, or a
    // request was answered). Every manager with a delegate is told, updating or not.
    virtual void locationManagerDidChangeAuthorization(LocationManager&, LocationAuthorizationStatus) {}
};

// Where the process's location readings come from: one shared source that holds the
// authorization state and the current position and heading. A desktop has no receiver: the
// position comes from the configuration (QUARVEL_LOCATION="latitude,longitude[,altitude]" and
// QUARVEL_HEADING="degrees"), read when the source is first used; without one no fix arrives.
// Tests script the state, the position and the heading here. All members may be called from any
// thread; updates reach the running managers on the main queue.
class LocationSource {
public:
    static LocationSource& shared();

    LocationAuthorizationStatus authorizationStatus() const;
    // A change reaches the delegates of the managers on the main queue.
    void setAuthorizationStatus(LocationAuthorizationStatus status);

    std::optional<Location> location() const;
    std::optional<Heading> heading() const;
    // A new reading goes to every manager that is updating (location, respectively heading) and
    // is authorized; none clears what later starts receive.
    void setLocation(std::optional<Location> location);
    void setHeading(std::optional<Heading> heading);

    // Reads the configuration again (the environment variables above) and resets the state to
    // not determined: what a fresh process sees.
    void reset();

private:
    friend class LocationManager;
    LocationSource();
    void attach(const std::shared_ptr<LocationManager>& manager);
    void detach(const LocationManager* manager);

    mutable std::mutex mutex_;
    LocationAuthorizationStatus status_ = LocationAuthorizationStatus::NotDetermined;
    std::optional<Location> location_;
    std::optional<Heading> heading_;
    std::vector<std::weak_ptr<LocationManager>> managers_;
};

// A location manager: asks for authorization, and while updating tells its delegate (held
// weakly) of the source's position and heading. The desktop has nobody to ask, so a when-in-use
// request while the state is not determined grants it. Starting while restricted or denied starts
// nothing. The injector makes a new manager for every request (the class is not bound).
// Configuration and start/stop on the main thread; delivery on the main queue.
class LocationManager : public Object {
    PF_CLASS(LocationManager, Object)

public:
    static constexpr double AccuracyBest = -1;
    static constexpr double DistanceFilterNone = -1;
    static constexpr double HeadingFilterNone = -1;

    LocationManager() = default;
    ~LocationManager() override;

    static LocationAuthorizationStatus authorizationStatus() { return LocationSource::shared().authorizationStatus(); }

    std::shared_ptr<LocationManagerDelegate> delegate() const;
    // From then on the delegate also hears of authorization changes (a manager owned by a
    // shared pointer).
    void setDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate);

    void requestWhenInUseAuthorization();
    unsigned long authorizationRequestCount() const;

    double desiredAccuracy() const;
    void setDesiredAccuracy(double accuracy);
    double distanceFilter() const;
    void setDistanceFilter(double metres);
    double headingFilter() const;
    void setHeadingFilter(double degrees);

    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingLocation() const;
    bool isUpdatingHeading() const;

    static void describe(ClassDescription<LocationManager>&) {}

private:
    friend class LocationSource;
    void deliverLocation(const Location& location);
    void deliverHeading(const Heading& heading);
    void deliverAuthorization(LocationAuthorizationStatus status);
    void attachToSource();
    static bool authorized(LocationAuthorizationStatus status);

    mutable std::mutex mutex_;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    unsigned long requests_ = 0;
    double desiredAccuracy_ = AccuracyBest;
    double distanceFilter_ = DistanceFilterNone;
    double headingFilter_ = 1;
    bool updatingLocation_ = false;
    bool updatingHeading_ = false;
    bool attached_ = false;
};

}  // namespace pf
