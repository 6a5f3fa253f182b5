#pragma once

#include <memory>

#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/interaction/objects/QVFeatureContentDimensionsProvider.h"

class MVQuad;

// The Vavezido handler: the single content quad, and where it starts.
class QVVavezidoProcessorObjectsHandler : public QVBasicProcessorObjectsHandler {
    PF_CLASS(QVVavezidoProcessorObjectsHandler, QVBasicProcessorObjectsHandler)
public:
    // Empty, over the provider (held weakly).
    explicit QVVavezidoProcessorObjectsHandler(const std::shared_ptr<QVFeatureContentDimensionsProvider>& provider);

    // The input fitted into the output and centred: the size (input × s), s the smaller of the
    // output/input ratios of width and height, rounded to whole pixels (halves away from zero), at
    // the unrounded centred origin. Nothing when the provider has gone or a size is empty.
    std::shared_ptr<MVQuad> defaultQuad() const;

    std::shared_ptr<QVFeatureContentDimensionsProvider> dimensionsProvider() const { return provider_.lock(); }
    void setDimensionsProvider(const std::shared_ptr<QVFeatureContentDimensionsProvider>& p) { provider_ = p; }

    static void describe(pf::ClassDescription<QVVavezidoProcessorObjectsHandler>&) {}

private:
    std::weak_ptr<QVFeatureContentDimensionsProvider> provider_;
};
