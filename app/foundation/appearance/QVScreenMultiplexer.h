#pragma once

#include <initializer_list>
#include <utility>

#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Screen.h"
#include "platform/graphics/Size.h"

// Picking a value by screen height: a table maps some of the known screen heights (in points) to
// values, and the value of the key closest to the screen's height wins. The screen's height is
// that of its fixed, portrait coordinate space, whatever way it is held.

// The six heights the application's layouts are designed for.
inline constexpr int kQVScreenHeights[] = {480, 568, 667, 736, 1024, 1366};

double qv_screenHeight(const pf::Screen& screen);

// A table from height keys to values.
pf::Dictionary qv_heightTable(std::initializer_list<std::pair<int, pf::Value>> entries);

// The table must not be empty; its keys must be numbers.
pf::Value qv_valueForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue);
double qv_floatForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue);
pf::Size qv_sizeForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue);
pf::Color qv_colorForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue);
bool qv_boolForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue);
pf::Value qv_objectForHeight(const pf::Screen& screen, const pf::Dictionary& heightToValue);
