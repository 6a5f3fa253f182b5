#pragma once

#include <optional>
#include <vector>

#include "MVKit/MVVector.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// One filled polygon of the brush overlay's background: its corners, normalised to the
// background texture ((0, 0) top left, (1, 1) bottom right), at least two, and its colour.
// JSON: {"vertices": ["(x, y)", ...], "color": "#AARRGGBB"} (3, 4, 6 or 8 hex digits).
class QVBrushOverlayBackgroundPolygonModel : public pf::Model {
    PF_CLASS(QVBrushOverlayBackgroundPolygonModel, pf::Model)
public:
    PF_PROPERTY(std::vector<MVVector2>, vertices, Vertices)
    PF_PROPERTY(std::optional<pf::Color>, color, Color)

    static void describe(pf::ClassDescription<QVBrushOverlayBackgroundPolygonModel>& d);
    // Fewer than two corners, or no colour, is an error of the data read.
    pf::Status didLoad() override;
    void mergeFromModel(const QVBrushOverlayBackgroundPolygonModel& model);
};
