/*
 * Keeps the null colour out of a snapshot on both ways in: a parameter assertion when code makes
 * one, an invalid-data error returned from didLoad when a stored one is read back.
 */
#include "app/features/brushes/canvas/QVCanvasSolidColorPlaybackSnapshot.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"

std::shared_ptr<QVCanvasSolidColorPlaybackSnapshot> QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor(
    MVVector4 color) {
    MVParameterAssert(!color.isNull(), "!color.isNull()");
    auto snapshot = std::make_shared<QVCanvasSolidColorPlaybackSnapshot>();
    snapshot->setSolidColor(color);
    return snapshot;
}

pf::Status QVCanvasSolidColorPlaybackSnapshot::didLoad() {
    if (solidColor().isNull())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A stored canvas snapshot has no colour");
    return {};
}
