#pragma once

#include "MVKit/MVEnum.h"

// The phase of a whole transformation, which may be made of overlapping movements.
MV_ENUM(QVObjectTransformationEventState, QVObjectTransformationEventStateBegan, QVObjectTransformationEventStateActive,
        QVObjectTransformationEventStateEnded);
