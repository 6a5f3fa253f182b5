#pragma once

#include <memory>

#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"

class MVQuad;
class QVObjectInsertionRegionProvider;

// The mixer's handler: the quad of the front photo, and where it starts.
class QVMixerProcessorObjectsHandler : public QVBasicProcessorObjectsHandler {
    PF_CLASS(QVMixerProcessorObjectsHandler, QVBasicProcessorObjectsHandler)
public:
    // Empty, over the provider (held weakly; not null: parameter assertion).
    explicit QVMixerProcessorObjectsHandler(const std::shared_ptr<QVObjectInsertionRegionProvider>& provider);

    // The quad of the provider's recommended region for a photo of the ratio (width / height);
    // nothing when the provider has gone or the region is empty.
    std::shared_ptr<MVQuad> initialQuadForFrontTextureWithAspectRatio(double aspectRatio) const;

    std::shared_ptr<QVObjectInsertionRegionProvider> insertionRegionProvider() const { return provider_.lock(); }
    void setInsertionRegionProvider(const std::shared_ptr<QVObjectInsertionRegionProvider>& p) { provider_ = p; }

    static void describe(pf::ClassDescription<QVMixerProcessorObjectsHandler>&) {}

private:
    std::weak_ptr<QVObjectInsertionRegionProvider> provider_;
};
