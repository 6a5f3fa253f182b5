/*
 * Passes sensor samples and errors to one registered handler by way of an operation queue.
 * Starting stores the queue and handler, stopping clears them, and both advance a generation
 * number under the mutex. A delivery copies all three under that mutex and queues a block, which
 * runs the handler only if the generation is unchanged. The mutex is not held while the handler
 * runs, so the handler may itself start or stop updates.
 */
#include "platform/location/MotionManager.h"

#include <cstdio>
#include <exception>

#include "platform/foundation/OperationQueue.h"

namespace pf {

bool MotionManager::isDeviceMotionActive() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(handler_);
}

double MotionManager::deviceMotionUpdateInterval() const {
    std::lock_guard lock(mutex_);
    return interval_;
}

void MotionManager::setDeviceMotionUpdateInterval(double seconds) {
    std::lock_guard lock(mutex_);
    // NaN fails the comparison as well and is stored as 0, like a negative value.
    interval_ = seconds > 0 ? seconds : 0;
}

void MotionManager::startDeviceMotionUpdates(std::shared_ptr<OperationQueue> queue, DeviceMotionHandler handler) {
    if (!isDeviceMotionAvailable() || !queue || !handler) return;
    std::lock_guard lock(mutex_);
    ++generation_;
    queue_ = std::move(queue);
    handler_ = std::move(handler);
}

void MotionManager::stopDeviceMotionUpdates() {
    std::lock_guard lock(mutex_);
    ++generation_;
    queue_.reset();
    handler_ = nullptr;
}

void MotionManager::deliverDeviceMotion(const DeviceMotion& motion) {
    deliver(motion, std::nullopt);
}

void MotionManager::deliverDeviceMotionError(const Error& error) {
    deliver(std::nullopt, error);
}

void MotionManager::deliver(std::optional<DeviceMotion> motion, std::optional<Error> error) {
    std::shared_ptr<OperationQueue> queue;
    DeviceMotionHandler handler;
    unsigned long generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!handler_) return;
        queue = queue_;
        handler = handler_;
        generation = generation_;
    }
    // The block holds the manager weakly, so a queued sample does not keep it alive.
    std::weak_ptr<MotionManager> weakSelf = std::static_pointer_cast<MotionManager>(shared_from_this());
    queue->addOperation([weakSelf, generation, handler, motion, error] {
        auto self = weakSelf.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            // A sample queued at generation 3 is dropped once a stop makes it 4, and also after a
            // restart makes it 5.
            if (self->generation_ != generation) return;
        }
        try {
            handler(motion, error);
        } catch (const std::exception& e) {  // the handler runs in a queued block: nothing may escape it
            std::fprintf(stderr, "Device motion handler failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "Device motion handler failed\n");
        }
    });
}

}  // namespace pf
