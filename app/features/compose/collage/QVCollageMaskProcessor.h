#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVQuad.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Size.h"

class MVTexture;

// Draws the two one-channel masks of a collage from its cell quads, on the CPU with Cairo:
// - the output, the separator mask: white over the separators and the outer margin, black inside
//   photo cells and the grey blankOpacity inside blank cells;
// - the mapping texture, the cell map: cell i holds the grey level i × imageMappingKey (10·i in
//   bytes: no antialiasing, pixels replaced), 255 outside every cell, the later cell winning.
//
// Each cell is drawn as its tight quad: inset by the rounded separator width on every edge, then
// pulled towards the collage centre so that the outer margin is as wide as the gaps between cells.
// A cell too small for the inset keeps the largest inset that still gives a valid quad.
//
// process() redraws only what changed since the last run: the separator mask after a change of
// width, roundness, blank flags or blank opacity, the cell map once (the quads are fixed). A new
// grid or size needs a new processor. Runs on the caller's thread with the textures' GL context.
class QVCollageMaskProcessor : public MVImageProcessor {
    PF_CLASS(QVCollageMaskProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredKeys)
public:
    static constexpr std::size_t kMaxNumberOfImages = 20;
    static constexpr double kImageMappingKey = 10.0 / 255.0;

    // Fewer than 20 quads, none null, and a one-channel output (parameter assertions); the cell
    // map gets the output's size and format.
    QVCollageMaskProcessor(std::shared_ptr<MVTexture> output, std::vector<std::shared_ptr<const MVQuad>> imageQuads);

    // Rounding of the cells' corners: 1 half the shorter side of a cell.
    PF_BOUNDED_PROPERTY(double, separatorCornerRoundness, SeparatorCornerRoundness, 0.0, 1.0, 0.0,
                        separatorMaskNeedsDrawing_ = true)
    // Width of the separators and the outer margin, in output pixels.
    PF_BOUNDED_PROPERTY(double, separatorWidth, SeparatorWidth, 0.0, std::numeric_limits<double>::max(), 0.0,
                        separatorMaskNeedsDrawing_ = true)
    // Grey of the blank cells in the separator mask: how much a blank cell is covered.
    PF_BOUNDED_PROPERTY(double, blankOpacity, BlankOpacity, 0.0, 1.0, 1.0, separatorMaskNeedsDrawing_ = true)
    // Set with the blank cells (resetAllBlankImageQuads): no part of a stored step.
    MV_NOT_STORED(blankOpacity)

    void process() override;

    // The index must be below the number of quads (parameter assertion "index < self.imageQuads.count").
    void setImageQuadAsBlank(bool blank, std::size_t index);
    // Blank opacity 1 and no blank cell.
    void resetAllBlankImageQuads();
    // The cell as drawn in the separator mask, and its corner radius (half the shorter side of its
    // bounding rectangle times the roundness).
    std::shared_ptr<MVQuad> tightImageQuadPathForIndex(std::size_t index) const;
    double tightImageQuadRadiusForIndex(std::size_t index) const;

    double imageMappingKey() const { return kImageMappingKey; }
    // The separator width to the nearest whole pixel, halves away from zero.
    double roundedSeparatorWidth() const;

    pf::Size collageSize() const { return collageSize_; }
    const std::vector<std::shared_ptr<const MVQuad>>& imageQuads() const { return imageQuads_; }
    const std::vector<bool>& blankImageQuads() const { return blankImageQuads_; }
    const std::shared_ptr<MVTexture>& output() const { return output_; }
    const std::shared_ptr<MVTexture>& mappingTexture() const { return mappingTexture_; }
    // How many times each mask was drawn (the drags of a collage redraw neither).
    std::size_t separatorMaskDrawCount() const { return separatorMaskDrawCount_; }
    std::size_t cellMapDrawCount() const { return cellMapDrawCount_; }

    // The tight quad of a cell quad for a separator width (already rounded) and collage size.
    static std::shared_ptr<MVQuad> tightQuadForQuad(const MVQuad& quad, double separatorWidth, pf::Size collageSize);
    // The closed outline through the corners rounded to whole pixels, smoothed by the radius.
    static pf::Path pathForQuad(const MVQuad& quad, double radius);

    static void describe(pf::ClassDescription<QVCollageMaskProcessor>&) {}

private:
    void drawSeparatorMask();
    void drawCellMap();

    pf::Size collageSize_;
    std::vector<std::shared_ptr<const MVQuad>> imageQuads_;
    std::vector<bool> blankImageQuads_;
    std::shared_ptr<MVTexture> output_;
    std::shared_ptr<MVTexture> mappingTexture_;
    bool separatorMaskNeedsDrawing_ = true;
    bool cellMapNeedsDrawing_ = true;
    std::size_t separatorMaskDrawCount_ = 0;
    std::size_t cellMapDrawCount_ = 0;
};
