#pragma once

#include <cstdint>

#include "app/foundation/appearance/QVSplitScreenMode.h"
#include "platform/graphics/Size.h"

namespace pf {
class Screen;
struct TraitCollection;
}  // namespace pf

// Sizes and offsets of the photo grids, album cells and drawer bars, tuned per screen height (the
// given screen's portrait height, nearest table key) and, on 1024-point screens, per split-screen
// mode (the mode given, else the nearest width ratio).
pf::Size qv_photoDrawerItemSize(const pf::Screen& screen);
double qv_photoDrawerSectionHeaderHeight(const pf::Screen& screen);
double qv_albumLabelHorizontalOffsetForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode);
double qv_albumLabelVerticalOffsetForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode);
double qv_albumItemCountVerticalOffsetForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode);
// By the traits' vertical size class: compact, or regular for any other class.
double qv_cellSpacingForTraitCollection(const pf::Screen& screen, const pf::TraitCollection& traits,
                                        QVSplitScreenMode mode);
std::uint64_t qv_photosViewAlbumsPerLineForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode);
double qv_albumsSectionHeaderHeightForSplitScreenMode(const pf::Screen& screen, QVSplitScreenMode mode);
