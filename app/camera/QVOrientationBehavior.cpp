/*
 * Turns gravity samples into one of four device orientations and tells the delegate when the value
 * changes. Each sample runs from the motion handler through deviceOrientationFromMotion into
 * setCurrentOrientation, which ignores 0, so a device laid flat keeps its last orientation.
 */
#include "app/camera/QVOrientationBehavior.h"

#include <cmath>
#include <numbers>

#include "MVKit/MVLogger.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/runtime/Injector.h"

QVOrientationBehavior::QVOrientationBehavior() : manager_(pf::Injector::defaultInjector()->get<pf::MotionManager>()) {
    if (!manager_) manager_ = std::make_shared<pf::MotionManager>();
    setCurrentOrientation(0);
}

void QVOrientationBehavior::setCurrentOrientation(QVDeviceOrientation orientation) {
    if (orientation == 0) return;
    if (orientation != currentOrientation_)
        if (auto delegate = delegate_.lock()) delegate->didChangeOrientationTo(orientation);
    currentOrientation_ = orientation;
}

void QVOrientationBehavior::startMeasuringOrientation() {
    if (!manager_->isDeviceMotionAvailable()) return;
    manager_->setDeviceMotionUpdateInterval(refreshInterval_);
    // A strong capture would form a cycle, since this object owns the manager that is given the
    // handler.
    std::weak_ptr<QVOrientationBehavior> weakSelf = weak_from_this();
    manager_->startDeviceMotionUpdates(
        pf::OperationQueue::main(),
        [weakSelf](const std::optional<pf::DeviceMotion>& motion, const std::optional<pf::Error>& error) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (error) {
                MVLogError("Error getting device motion: %s", error->description().c_str());
                return;
            }
            if (motion) self->setCurrentOrientation(deviceOrientationFromMotion(*motion));
        });
}

void QVOrientationBehavior::stopMeasuringOrientation() {
    manager_->stopDeviceMotionUpdates();
}

QVDeviceOrientation QVOrientationBehavior::deviceOrientationFromMotion(const pf::DeviceMotion& motion) {
    const double x = motion.gravity.x, y = motion.gravity.y, z = motion.gravity.z;
    if (std::fabs(x) + std::fabs(y) < 0.1 * std::fabs(z)) return 0;
    // With x passed first, the angle is measured from the y axis. Gravity (0, -1) gives pi and
    // falls through to the last return, 1; (-1, 0) gives -pi/2 and so 3; (0, 1) gives 0 and so 2.
    // Portrait straddles the jump between -pi and pi, which is why 1 is returned at both ends.
    const double angle = std::atan2(x, y);
    constexpr double pi = std::numbers::pi;
    if (angle < -3 * pi / 4) return 1;
    if (angle < -pi / 4) return 3;
    if (angle < pi / 4) return 2;
    if (angle < 3 * pi / 4) return 4;
    return 1;
}
