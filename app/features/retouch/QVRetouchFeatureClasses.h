#pragma once

// Registers the retouch features' screens and processors (Heal). Registering the screen enables
// its row in the features pane.
void QVRetouchFeaturesRegisterClasses();
