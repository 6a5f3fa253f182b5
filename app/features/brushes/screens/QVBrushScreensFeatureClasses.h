#pragma once

// Enters the brush screens' processor and screen classes (Doodle, Effects) and the brush models
// their feature models hold in the class registry, so that the models can name them and the
// features pane enables their rows. Safe to call any number of times, from any thread.
void QVBrushScreensFeaturesRegisterClasses();
