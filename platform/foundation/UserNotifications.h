#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace pf {

// The kinds of user notification an application may ask to show (bits, as the platform numbers
// them).
enum UserNotificationType : std::uint64_t {
    UserNotificationTypeNone = 0,
    UserNotificationTypeBadge = 1u << 0,
    UserNotificationTypeSound = 1u << 1,
    UserNotificationTypeAlert = 1u << 2,
};

// What an application asks to show.
struct UserNotificationSettings {
    std::uint64_t types = UserNotificationTypeNone;
    static UserNotificationSettings settingsForTypes(std::uint64_t types) { return {types}; }
    bool operator==(const UserNotificationSettings&) const = default;
};

// The registration for user notifications. A desktop has no push service: a registration is
// recorded (the types asked for, in order) and nothing else happens. Thread-safe.
class UserNotificationRegistry {
public:
    static UserNotificationRegistry& shared();

    void registerUserNotificationSettings(const UserNotificationSettings& settings);
    std::vector<UserNotificationSettings> registrations() const;
    // Forgets the registrations (what a fresh process sees).
    void reset();

private:
    UserNotificationRegistry() = default;
    mutable std::mutex mutex_;
    std::vector<UserNotificationSettings> registrations_;
};

}  // namespace pf
