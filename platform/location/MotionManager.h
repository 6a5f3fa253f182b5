#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace pf {

class OperationQueue;

// A gravity reading in the device's own axes, in units of g: x to the right of the screen, y to
// its top, z out of it (a phone held upright reads (0, -1, 0)).
struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    bool operator==(const Acceleration&) const = default;
};

// One device-motion sample: what the sensors measured at a moment.
struct DeviceMotion {
    Acceleration gravity;
    double timestamp = 0;  // seconds on the shared clock
};

// The device-motion source. A desktop has no motion sensor: device motion reports unavailable and
// starting updates delivers nothing. A sensor back-end (or a test) derives from it, answers
// available and hands its samples to deliverDeviceMotion, which runs the handler on the queue the
// updates were started with. The injector makes a new manager for every request (the class is not
// bound), so each owner has its own. All members may be called from any thread.
class MotionManager : public Object {
    PF_CLASS(MotionManager, Object)

public:
    using DeviceMotionHandler = std::function<void(const std::optional<DeviceMotion>&, const std::optional<Error>&)>;

    MotionManager() = default;

    virtual bool isDeviceMotionAvailable() const { return false; }
    bool isDeviceMotionActive() const;

    double deviceMotionUpdateInterval() const;
    void setDeviceMotionUpdateInterval(double seconds);

    // Replaces any running updates. Without device motion, or with a null queue or handler, nothing starts.
    void startDeviceMotionUpdates(std::shared_ptr<OperationQueue> queue, DeviceMotionHandler handler);
    // Samples already queued for the handler are dropped when they run.
    void stopDeviceMotionUpdates();

    // The sensor's side: a sample, or an error in its place, for the running handler (nothing when
    // updates are stopped).
    void deliverDeviceMotion(const DeviceMotion& motion);
    void deliverDeviceMotionError(const Error& error);

    static void describe(ClassDescription<MotionManager>&) {}

private:
    void deliver(std::optional<DeviceMotion> motion, std::optional<Error> error);

    mutable std::mutex mutex_;
    double interval_ = 0;
    std::shared_ptr<OperationQueue> queue_;
    DeviceMotionHandler handler_;
    unsigned long generation_ = 0;  // bumped at every start and stop
};

}  // namespace pf
