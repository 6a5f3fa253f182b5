#pragma once

#include "app/features/brushes/models/QVRoundBrushModel.h"

// The stored description of a resizing brush (QVResizingBrush): a round brush model, of a class
// of its own so that its type has one.
class QVResizingBrushModel : public QVRoundBrushModel {
    PF_CLASS(QVResizingBrushModel, QVRoundBrushModel)
};
