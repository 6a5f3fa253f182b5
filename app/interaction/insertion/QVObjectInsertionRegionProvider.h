#pragma once

#include <memory>

#include "app/vg/objects/QVVGObjectEnums.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/ClassDescription.h"

class MVQuad;
class MVViewContentDimensionProvider;

// Where a new object goes: a rectangle in content pixels, centred in the visible part of the
// content, of the object's aspect ratio (width / height), fitted into that part (shapes into its
// largest centred square) and shrunk by a margin on each side, wider for squarish objects (0.2)
// than for objects elongated 2:1 or more (0.1). When the visible part misses the content (the
// canvas panned away from it), the whole content takes its place, so that a usable rectangle
// always comes back from a content of non-zero size.
//
// It also converts between an object's highlighting quad (what the user grabs and the frame
// outlines) and its render quad (where it is drawn): the latter is the former scaled by 0.95 about
// its centre. Reads the canvas (held weakly) on every request; main thread only.
class QVObjectInsertionRegionProvider : public pf::Object {
    PF_CLASS(QVObjectInsertionRegionProvider, pf::Object)
public:
    static constexpr double kMaxMargin = 0.45;
    static constexpr double kObjectMinMargin = 0.1;
    static constexpr double kObjectMaxMargin = 0.2;
    static constexpr double kMaxAspectRatioDeviation = 2.0;

    // The provider must not be null (parameter assertion).
    explicit QVObjectInsertionRegionProvider(const std::shared_ptr<MVViewContentDimensionProvider>& provider);
    static std::shared_ptr<QVObjectInsertionRegionProvider> make(
        const std::shared_ptr<MVViewContentDimensionProvider>& provider);

    // Shapes are fitted into the square, texts into the visible part itself.
    pf::Rect recommendedInsertionRegionForVGObjectOfType(QVVGObjectType type, double aspectRatio) const;
    pf::Rect recommendedInsertionRegionForImageWithAspectRatio(double aspectRatio) const;
    // The quad must not be null (parameter assertion); nothing when the scaled corners are not valid.
    std::shared_ptr<MVQuad> recommendedRenderQuadForHighlightingQuad(const std::shared_ptr<const MVQuad>& quad) const;
    std::shared_ptr<MVQuad> recommendedHighlightingQuadForRenderQuad(const std::shared_ptr<const MVQuad>& quad) const;
    double highlightingQuadToRenderQuadConversionFactor() const { return 0.95; }

    // The margin from the aspect ratio: (minMargin + maxMargin) / 2 for a deviation of 1, else
    // from maxMargin for a square to minMargin at the deviation limit. Parameter assertions: a ratio
    // that is not positive, margins outside [0, kMaxMargin] or minMargin above maxMargin, a
    // deviation below 1, or a deviation of 1 with different margins.
    pf::Rect rectWithAspectRatio(double aspectRatio, double minMargin, double maxMargin, double maxAspectRatioDeviation,
                                 bool useSquare) const;
    // The fitted, centred rectangle with the margin (in [0, kMaxMargin]) on each side.
    pf::Rect rectWithAspectRatio(double aspectRatio, double margin, bool useSquare) const;

    std::shared_ptr<MVViewContentDimensionProvider> provider() const { return provider_.lock(); }
    void setProvider(const std::shared_ptr<MVViewContentDimensionProvider>& provider) { provider_ = provider; }

    static void describe(pf::ClassDescription<QVObjectInsertionRegionProvider>&) {}

private:
    std::weak_ptr<MVViewContentDimensionProvider> provider_;
};
