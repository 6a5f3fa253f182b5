/*
 * Reads a polygon's corners and colour from their JSON texts, rejects a polygon that could not be
 * filled, and overwrites one polygon with another.
 */
#include "app/features/brushes/overlay/QVBrushOverlayBackgroundPolygonModel.h"

#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVValueTransformers.h"

void QVBrushOverlayBackgroundPolygonModel::describe(pf::ClassDescription<QVBrushOverlayBackgroundPolygonModel>& d) {
    d.jsonTransformer("vertices", QVValueTransformers::qv_transformerForTypeArrayWithEncoding(
                                      pf::StructEncoding<MVVector2>::value));
    d.jsonTransformer("color", QVValueTransformers::qv_transformerForUIColor());
}

pf::Status QVBrushOverlayBackgroundPolygonModel::didLoad() {
    // Two is also the least that the path building in QVBrushOverlayDataCreatorImpl accepts, so a
    // loaded polygon does not run into its polyline assertion.
    if (vertices().size() < 2)
        return qv_errorWithCode(1, "A brush overlay background polygon needs at least two vertices.");
    if (!color()) return qv_errorWithCode(1, "A brush overlay background polygon has no colour.");
    return {};
}

// Both values are replaced unconditionally: an empty corner list or an absent colour in the other
// model overwrites what is here, and didLoad is not run again.
void QVBrushOverlayBackgroundPolygonModel::mergeFromModel(const QVBrushOverlayBackgroundPolygonModel& model) {
    setVertices(model.vertices());
    setColor(model.color());
}
