/*
 * Keeps a process-wide list of notification settings, with one mutex guarding each append, read
 * and clear.
 */
#include "platform/foundation/UserNotifications.h"

namespace pf {

UserNotificationRegistry& UserNotificationRegistry::shared() {
    // Never deleted, so code that runs during static destruction can still use it.
    static UserNotificationRegistry* registry = new UserNotificationRegistry();  // lives for the process
    return *registry;
}

void UserNotificationRegistry::registerUserNotificationSettings(const UserNotificationSettings& settings) {
    std::lock_guard lock(mutex_);
    registrations_.push_back(settings);
}

std::vector<UserNotificationSettings> UserNotificationRegistry::registrations() const {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so later registrations leave the caller's list unchanged.
    return registrations_;
}

void UserNotificationRegistry::reset() {
    std::lock_guard lock(mutex_);
    registrations_.clear();
}

}  // namespace pf
