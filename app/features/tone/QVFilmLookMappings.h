#pragma once

#include <string>

#include "MVKit/MVVector.h"

// The mappings the black-and-white and analog features share between the user's plain controls
// and the engine's film parameters.

// The grain channel mix for a grain amount x in [0, 1]: from the first channel alone at 0, through
// the second alone at 0.4, to the third alone at 1; the weights always sum to 1.
MVVector3 qv_grainChannelMixerFromGrainIntensity(double grainIntensity);
// The grain amplitude for a grain amount x: 0.8 √x.
double qv_grainAmplitudeFromGrainIntensity(double grainIntensity);
// The engine's vignette corner for a fraction x of its range [minCorner, maxCorner].
double qv_vignetteCornerRemap(double fraction, double minCorner, double maxCorner);
// The engine corner for the user's corner value v: the remap of 0.4 v, so the user's range covers
// the lower part of the engine's.
double qv_vignetteCornerForValue(double value, double minCorner, double maxCorner);
// The RGB colour of an HSV colour with hue, saturation and value each in [0, 1].
MVVector3 qv_hsvToRgb(MVVector3 hsv);
// A hue in [0, 1] as shown to the user: whole degrees, halves away from zero ("18°").
std::string qv_presentableHue(double hue);
