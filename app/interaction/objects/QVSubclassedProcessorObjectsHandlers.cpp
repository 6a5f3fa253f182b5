/*
 * Computes starting quads for two handlers from providers they hold weakly. Each method locks its
 * provider for the length of the call and returns null once it has gone, so whoever creates a
 * handler must keep the provider alive elsewhere.
 */
#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVQuad.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/interaction/objects/QVMixerProcessorObjectsHandler.h"
#include "app/interaction/objects/QVVavezidoProcessorObjectsHandler.h"

QVVavezidoProcessorObjectsHandler::QVVavezidoProcessorObjectsHandler(
    const std::shared_ptr<QVFeatureContentDimensionsProvider>& provider)
    : provider_(provider) {}

std::shared_ptr<MVQuad> QVVavezidoProcessorObjectsHandler::defaultQuad() const {
    auto provider = provider_.lock();
    if (!provider) return nullptr;
    const pf::Size in = provider->inputSize(), out = provider->outputSize();
    // Written as a negated test so that NaN sizes are rejected along with zero and negative ones,
    // before the divisions below.
    if (!(in.width > 0 && in.height > 0 && out.width > 0 && out.height > 0)) return nullptr;
    // The smaller ratio fits the whole input inside the output, centred. Input 4000 × 3000 in
    // output 1000 × 1000 gives s = 0.25, a 1000 × 750 quad and origin (0, 125). Only the size is
    // rounded; an odd height of 751 would start at 124.5.
    const double s = std::min(out.width / in.width, out.height / in.height);
    const double w = std::round(in.width * s), h = std::round(in.height * s);
    return MVQuad::quadFromRect(pf::Rect::make(out.width * 0.5 - w * 0.5, out.height * 0.5 - h * 0.5, w, h));
}

QVMixerProcessorObjectsHandler::QVMixerProcessorObjectsHandler(
    const std::shared_ptr<QVObjectInsertionRegionProvider>& provider)
    : provider_(provider) {
    MVParameterAssert(provider, "The insertion region provider must not be null");
}

std::shared_ptr<MVQuad> QVMixerProcessorObjectsHandler::initialQuadForFrontTextureWithAspectRatio(
    double aspectRatio) const {
    auto provider = provider_.lock();
    if (!provider) return nullptr;
    return MVQuad::quadFromRect(provider->recommendedInsertionRegionForImageWithAspectRatio(aspectRatio));
}
