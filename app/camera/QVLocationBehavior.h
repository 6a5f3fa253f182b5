#pragma once

#include <memory>
#include <optional>

#include "platform/location/LocationManager.h"

// Keeps the newest location fix and compass heading while the camera is shown, for the metadata
// of the photos it takes. Each start asks the injector for a new location manager (nothing binds
// the class) unless access is restricted or denied; each stop drops it. The last location and
// heading stay through a stop and through a refused start. Failures while running are not
// followed: the last good values stay. Main thread only (the manager reports on the main queue).
class QVLocationBehavior : public pf::LocationManagerDelegate,
                           public std::enable_shared_from_this<QVLocationBehavior> {
public:
    QVLocationBehavior() = default;
    static std::shared_ptr<QVLocationBehavior> make() { return std::make_shared<QVLocationBehavior>(); }

    const std::optional<pf::Location>& location() const { return location_; }
    const std::optional<pf::Heading>& heading() const { return heading_; }
    // Present only between a start that was not refused and the next stop.
    const std::shared_ptr<pf::LocationManager>& manager() const { return manager_; }

    void startMeasuringLocation();
    void stopMeasuringLocation();

    // The last of the fixes becomes the location.
    void locationManagerDidUpdateLocations(pf::LocationManager& manager,
                                           const std::vector<pf::Location>& locations) override;
    void locationManagerDidUpdateHeading(pf::LocationManager& manager, const pf::Heading& heading) override;

private:
    std::optional<pf::Location> location_;
    std::optional<pf::Heading> heading_;
    std::shared_ptr<pf::LocationManager> manager_;
};
