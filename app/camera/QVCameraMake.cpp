#include "app/camera/QVCameraMake.h"

#include <array>


const std::string& qv_cameraMake() {
    static const std::string make = "Apple";
    return make;
}

std::string qv_cameraModelForDeviceKind(unsigned deviceKind) {
    static constexpr std::array<const char*, 32> models = {
        "iPhone",     "iPhone 3G",   "iPhone 3GS",  "iPhone 4",    "iPhone 4S",  "iPhone 5",       "iPhone 5c",
        "iPhone 5s",  "iPhone 6",    "iPhone 6 Plus", "iPhone 6s", "iPhone 6s Plus", "iPhone SE", "iPhone 7",
        "iPhone 7s",  "iPod touch",  "iPod touch",  "iPod touch",  "iPod touch", "iPod touch",     "iPod touch",
        "iPad",       "iPad 2",      "iPad",        "iPad",        "iPad Air",   "iPad Air 2",     "iPad Pro",
        "iPad mini",  "iPad mini 2", "iPad mini 3", "iPad mini 4",
    };
    return deviceKind < models.size() ? std::string(models[deviceKind]) : std::string();
}

std::string qv_cameraModel() {
    // The photo comes from this computer's own camera (a webcam or the synthetic one), not from
    // the phone the device profile describes for the layouts, and no kind of the table is a
    // desktop computer.
    return qv_cameraModelForDeviceKind(UIDeviceKindUnknownDevice);
}
