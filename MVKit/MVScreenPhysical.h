#pragma once

#include "platform/graphics/Screen.h"

// How many points make an inch on the screen, for a panel of the given pixels per inch: the value
// divided by the screen's native scale (pixels per point).
double mv_pointsPerInchForPixelsPerInch(const pf::Screen& screen, double pixelsPerInch);
