#pragma once

// Registers the classes of the vector-object features (Decals), so that the features pane finds
// their screens by name.
void QVObjectsFeaturesRegisterClasses();
