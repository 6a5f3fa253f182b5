#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Size.h"

namespace pf {
class Button;
class Image;
}  // namespace pf

// The confirm button of the text features' keyboard toolbars (type and meme): a custom button of
// the given size (origin zero; 0 by 0 when constraints size it) titled with the localized confirm
// label ("Done") in the keyboard toolbar button font and the confirm text colour, over a
// background of the confirm colour, the highlighted confirm colour while pressed.
std::shared_ptr<pf::Button> qv_confirmButtonWithSize(pf::Size size);

// One pixel of the confirm background colour of a control state, which the button stretches over
// its bounds. Only the normal and the highlighted state have one (parameter assertion otherwise).
std::shared_ptr<pf::Image> qv_confirmButtonImageForState(std::uint32_t state);
