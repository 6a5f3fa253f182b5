#pragma once

#include "MVKit/MVEnum.h"

// The two enumerations a vector object carries. The blend modes are the engine's mixer blend
// modes by value: the render processor hands a value on unchanged.

MV_ENUM(QVVGObjectComplexity, QVVGObjectComplexitySimple, QVVGObjectComplexityComplex);

MV_ENUM(QVVGObjectBlendMode, QVVGObjectBlendModeNormal, QVVGObjectBlendModeDarken, QVVGObjectBlendModeMultiply,
        QVVGObjectBlendModeHardLight, QVVGObjectBlendModeSoftLight, QVVGObjectBlendModeLighten,
        QVVGObjectBlendModeScreen, QVVGObjectBlendModeColorBurn, QVVGObjectBlendModeOverlay,
        QVVGObjectBlendModePlusLighter, QVVGObjectBlendModePlusDarker);

// The kinds of vector objects: decals from a vector file (plain, or recoloured as one colour) and
// typeset text. The kind decides the class of the properties model an object gives and the class
// a properties model is read as (see QVVGObjectModels.h).
MV_ENUM(QVVGObjectType, QVVGObjectTypeShape, QVVGObjectTypeMutableShape, QVVGObjectTypeText);
