#pragma once

// Enters the retouch features' models, processors, history classes and screens (Heal, Reshape) in
// the class registry, so that feature models and the playback storage can name them and the
// features pane enables their rows. Safe to call any number of times, from any thread.
void QVRetouchFeaturesRegisterClasses();
