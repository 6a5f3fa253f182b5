#pragma once

#include "app/features/brushes/models/QVRoundBrushModel.h"

// The stored description of a history brush (QVHistoryBrush): a round brush model, of a class of
// its own so that its type has one.
class QVHistoryBrushModel : public QVRoundBrushModel {
    PF_CLASS(QVHistoryBrushModel, QVRoundBrushModel)
};
