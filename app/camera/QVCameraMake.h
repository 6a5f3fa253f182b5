#pragma once

#include <string>

#include "MVKit/MVDeviceHardware.h"

// The "Make" and "Model" texts of photos taken with the in-app camera. The make is the same on
// every device; the model follows the device kind, and kinds without a camera model of their own
// (television boxes, simulators, unknown devices, which is what a desktop reports) give the empty
// text.
const std::string& qv_cameraMake();
std::string qv_cameraModelForDeviceKind(unsigned deviceKind);
// Of the camera's own hardware: the computer the program runs on, which the device table reports
// as an unknown kind (the device profile describes a phone only for the layouts).
std::string qv_cameraModel();
