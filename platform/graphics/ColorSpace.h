#pragma once

namespace pf {

// The two colour spaces bitmaps and images use. Colours themselves are always device RGB; a grey
// bitmap takes the luma of what is drawn into it.
enum class ColorSpace { DeviceGray, DeviceRGB };

constexpr int componentCount(ColorSpace space) {
    return space == ColorSpace::DeviceGray ? 1 : 3;
}

}  // namespace pf
