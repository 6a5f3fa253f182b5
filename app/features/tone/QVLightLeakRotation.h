#pragma once

#include "MVKit/MVEnum.h"

// Quarter turns of the analog feature's light leak.
MV_ENUM(QVLightLeakRotation, QVLightLeakRotation0, QVLightLeakRotation90, QVLightLeakRotation180,
        QVLightLeakRotation270);
