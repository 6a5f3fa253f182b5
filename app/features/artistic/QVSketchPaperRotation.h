#pragma once

#include "MVKit/MVEnum.h"

// How far the sketch's paper is turned: 0°, 90°, 180° or 270°, by value 0 to 3. Stored and written
// by name.
MV_ENUM(QVSketchPaperRotation, QVSketchPaperRotation0, QVSketchPaperRotation90, QVSketchPaperRotation180,
        QVSketchPaperRotation270);
