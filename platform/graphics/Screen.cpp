/*
 * Screens are thin objects over a shared, immutable device profile, and the main one is cached
 * until a different profile comes into force.
 */
#include "platform/graphics/Screen.h"

#include <cstdio>
#include <mutex>

namespace pf {

std::shared_ptr<Screen> Screen::withProfile(std::shared_ptr<const DeviceProfile> profile) {
    // Every accessor dereferences the profile, so a null one is replaced by a default-constructed
    // profile.
    if (!profile) profile = std::make_shared<const DeviceProfile>();
    return std::shared_ptr<Screen>(new Screen(std::move(profile)));
}

std::shared_ptr<Screen> Screen::mainScreen() {
    static std::mutex mutex;
    static std::shared_ptr<Screen> screen;
    auto profile = DeviceProfile::current();
    std::lock_guard lock(mutex);
    // Compared by pointer: an equal profile in a new object still makes a new screen.
    if (!screen || screen->profile_ != profile) screen = withProfile(std::move(profile));
    return screen;
}

std::string Screen::description() const {
    char text[120];
    std::snprintf(text, sizeof text, "<Screen: %p, bounds: {{0, 0}, {%g, %g}}, scale: %g, native scale: %g>",
                  static_cast<const void*>(this), profile_->screenSize.width, profile_->screenSize.height,
                  profile_->scale, profile_->nativeScale);
    return text;
}

}  // namespace pf
