#pragma once

#include "MVKit/MVEnum.h"

// What fills the Vavezido canvas around the photo: a pattern of the catalogue (a solid colour by
// default) or a heavily blurred, canvas-filling copy of the photo itself.
MV_ENUM(QVVavezidoBackground, QVVavezidoBackgroundPattern, QVVavezidoBackgroundContent)
