#pragma once

#include "MVKit/MVEnum.h"

// The five tools of the Reshape feature. Stored models and the feature model name them; replays
// go by value: refine 0, reshape 1, bloat 2, push left 3, restore 4.
//  - Refine: fine displacement along the drag.
//  - Reshape: strong displacement along the drag.
//  - Bloat: local scaling under a pinch.
//  - PushLeft: displacement across the drag, to its left.
//  - Restore: undoes the warp locally.
MV_ENUM(QVReshapeMode, QVReshapeModeRefine, QVReshapeModeReshape, QVReshapeModeBloat, QVReshapeModePushLeft,
        QVReshapeModeRestore);
