/*
 * Finds cameras in a device list by their position. The preferring lookup and the back-and-front
 * check both go through the exact lookup, so its rules on null entries and list order hold for
 * them too. The overloads without a list ask the platform for its devices on each call and pass
 * them on, so nothing is cached between calls.
 */
#include "app/camera/QVCaptureDevices.h"

std::shared_ptr<pf::CaptureDevice> qv_deviceRequiringPosition(pf::CaptureDevicePosition position,
                                                             const QVCaptureDeviceList& devices) {
    for (const auto& device : devices)
        if (device && device->position() == position) return device;
    return nullptr;
}

std::shared_ptr<pf::CaptureDevice> qv_devicePreferringPosition(pf::CaptureDevicePosition position,
                                                              const QVCaptureDeviceList& devices) {
    if (auto exact = qv_deviceRequiringPosition(position, devices)) return exact;
    // The empty case is tested first because front() on an empty vector is undefined.
    return devices.empty() ? nullptr : devices.front();
}

std::shared_ptr<pf::CaptureDevice> qv_devicePreferringPosition(pf::CaptureDevicePosition position) {
    return qv_devicePreferringPosition(position, pf::CaptureDevice::devices());
}

bool qv_hasMultipleDevicePositions(const QVCaptureDeviceList& devices) {
    return qv_deviceRequiringPosition(pf::CaptureDevicePosition::Back, devices) &&
           qv_deviceRequiringPosition(pf::CaptureDevicePosition::Front, devices);
}

bool qv_hasMultipleDevicePositions() {
    return qv_hasMultipleDevicePositions(pf::CaptureDevice::devices());
}

pf::CaptureDevicePosition qv_flippedDevicePosition(pf::CaptureDevicePosition position) {
    switch (position) {
        case pf::CaptureDevicePosition::Unspecified: return pf::CaptureDevicePosition::Back;
        case pf::CaptureDevicePosition::Back: return pf::CaptureDevicePosition::Front;
        case pf::CaptureDevicePosition::Front: return pf::CaptureDevicePosition::Back;
    }
    // Reached only by a value outside the three cases, such as one cast from an integer.
    return pf::CaptureDevicePosition::Unspecified;
}
