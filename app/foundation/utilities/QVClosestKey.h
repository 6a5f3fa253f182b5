#pragma once

#include "platform/foundation/Value.h"
#include "platform/graphics/Size.h"

// Values given per measured quantity (screen height, width ratio, view size) live in dictionaries
// keyed by the quantity they were designed for; these pick the entry whose key lies closest to
// what is measured now. Entries are visited in the dictionary's order, and only a strictly
// smaller distance replaces the best one, so of two equally close keys the first wins.

// The value of the number key closest to `value`; nil for an empty dictionary. A key that is not
// a number fails a parameter assertion.
pf::Value qv_objectForKeyClosestToFloat(const pf::Dictionary& dictionary, double value);
// The value of the boxed-size key closest to `size` (Euclidean distance in single precision); nil
// for an empty dictionary. A key that is not a boxed size fails an assertion.
pf::Value qv_objectForKeyClosestToSize(const pf::Dictionary& dictionary, pf::Size size);
