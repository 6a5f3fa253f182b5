#pragma once

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// Whether photos taken with the camera get the device's location.
class QVCameraSettings : public pf::Model {
    PF_CLASS(QVCameraSettings, pf::Model)
public:
    PF_PROPERTY(bool, saveLocation, SaveLocation, true)
};
