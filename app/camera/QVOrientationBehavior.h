#pragma once

#include <cstdint>
#include <memory>

#include "platform/location/MotionManager.h"

// The platform's device orientations: 0 unknown, 1 portrait, 2 portrait upside down, 3 landscape
// left, 4 landscape right (5 and 6, face up and down, are never derived here).
using QVDeviceOrientation = std::int64_t;

class QVOrientationBehaviorDelegate {
public:
    virtual ~QVOrientationBehaviorDelegate() = default;
    virtual void didChangeOrientationTo(QVDeviceOrientation orientation) = 0;
};

// Follows gravity to tell which way up the device is held, so that the camera can keep its icons
// upright while the interface does not turn. The motion manager comes from the injector (a new
// one, since nothing binds the class) and is kept for the behaviour's life; samples arrive on the
// main operation queue, and the handler holds the behaviour weakly. The delegate hears of every
// change of orientation (before it is stored), never of an unknown one. Main thread only.
class QVOrientationBehavior : public std::enable_shared_from_this<QVOrientationBehavior> {
public:
    QVOrientationBehavior();
    static std::shared_ptr<QVOrientationBehavior> make() { return std::make_shared<QVOrientationBehavior>(); }

    QVDeviceOrientation currentOrientation() const { return currentOrientation_; }
    // 0 ignores it; a different value goes to the delegate first, then is stored.
    void setCurrentOrientation(QVDeviceOrientation orientation);

    double refreshInterval() const { return refreshInterval_; }
    void setRefreshInterval(double seconds) { refreshInterval_ = seconds; }

    std::shared_ptr<QVOrientationBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVOrientationBehaviorDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<pf::MotionManager>& manager() const { return manager_; }

    // Nothing happens without device motion; the orientation keeps its value through a stop.
    void startMeasuringOrientation();
    void stopMeasuringOrientation();

    // Bands of atan2(x, y) of the gravity, each lower bound in the band above; a device lying
    // nearly flat (|x| + |y| < 0.1 |z|) gives 0.
    static QVDeviceOrientation deviceOrientationFromMotion(const pf::DeviceMotion& motion);

private:
    QVDeviceOrientation currentOrientation_ = 0;
    double refreshInterval_ = 0;
    std::weak_ptr<QVOrientationBehaviorDelegate> delegate_;
    std::shared_ptr<pf::MotionManager> manager_;
};
