#pragma once

#include <memory>
#include <vector>

#include "platform/media/CaptureDevice.h"

// Looking up cameras by position (0 unspecified, 1 back, 2 front), over the back-end's video
// devices in their order unless a list is given.
using QVCaptureDeviceList = std::vector<std::shared_ptr<pf::CaptureDevice>>;

// The first device at exactly that position, or none.
std::shared_ptr<pf::CaptureDevice> qv_deviceRequiringPosition(pf::CaptureDevicePosition position,
                                                             const QVCaptureDeviceList& devices);
// The device at that position if there is one, else the first device, else none.
std::shared_ptr<pf::CaptureDevice> qv_devicePreferringPosition(pf::CaptureDevicePosition position,
                                                              const QVCaptureDeviceList& devices);
std::shared_ptr<pf::CaptureDevice> qv_devicePreferringPosition(pf::CaptureDevicePosition position);
// Whether there is a back and a front camera.
bool qv_hasMultipleDevicePositions(const QVCaptureDeviceList& devices);
bool qv_hasMultipleDevicePositions();
// The lens a flip goes to: unspecified to back, back to front, front to back, else unspecified.
pf::CaptureDevicePosition qv_flippedDevicePosition(pf::CaptureDevicePosition position);
