#pragma once

// Registers the classes of the compose features (Collage and Mixer), so that the features pane
// finds their screens by name and feature models find their grid values.
void QVComposeFeaturesRegisterClasses();
