#pragma once

#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Size.h"

// How a short title is made to fit a fixed place (a category tab, a toolbar cell), as a phone's
// bars do: the title keeps its font while it fits; otherwise it breaks between words into at most
// `maxLines` lines and, when that is not enough, its font shrinks, down to `minimumScale` times
// its size.
//
// Answers the largest size of `font`, in quarter points from its own size down, at which the
// text fits `size`: at most `maxLines` lines, each no wider than the width and none broken inside
// a word, and all of them no taller than the height (a height of 0 leaves the height free). When
// no size fits, the smallest is answered (the label cuts off what still does not fit).
pf::Font qv_fontFittingText(const std::string& text, const pf::Font& font, pf::Size size, int maxLines,
                            double minimumScale);
