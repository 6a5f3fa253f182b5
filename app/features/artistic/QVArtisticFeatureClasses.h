#pragma once

// Enters the artistic features' models, processors and screens in the class registry, so that
// their feature models can name them and the features pane enables their rows. Safe to call any
// number of times, from any thread.
void QVArtisticFeaturesRegisterClasses();
