#include "app/features/brushes/canvas/QVCanvasTextureCopyPlaybackSnapshot.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"

std::shared_ptr<QVCanvasTextureCopyPlaybackSnapshot> QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(
    std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(texture, "texture");
    auto snapshot = std::make_shared<QVCanvasTextureCopyPlaybackSnapshot>();
    snapshot->setTexture(std::move(texture));
    return snapshot;
}

pf::Status QVCanvasTextureCopyPlaybackSnapshot::didLoad() {
    if (!texture()) return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "A stored canvas snapshot has no texture");
    return {};
}
