#pragma once

// Enters the tone features' processor and screen classes in the class registry, so that their feature
// models can name them. Safe to call any number of times, from any thread.
void QVToneFeaturesRegisterClasses();
