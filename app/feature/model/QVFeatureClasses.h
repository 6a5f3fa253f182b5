#pragma once

#include <string>

// Enters every class that feature model files and stored items may name (items, collections,
// data providers, presets) in the class registry, and the kit's value transformers; the closed
// set that "type" keys are looked up in. Safe to call any number of times, from any thread.
void QVFeatureRegisterClasses();

// A feature or item title as the user reads it: its entry in "LocalizableFeatures", else the
// title itself.
std::string QVFeatureLocalizedTitle(const std::string& title);
