/*
 * Divides panel density by native scale: 460 at scale 3 gives about 153.3.
 */
#include "MVKit/MVScreenPhysical.h"

double mv_pointsPerInchForPixelsPerInch(const pf::Screen& screen, double pixelsPerInch) {
    return pixelsPerInch / screen.nativeScale();
}
