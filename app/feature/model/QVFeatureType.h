#pragma once

#include <string>

#include "MVKit/MVEnum.h"

namespace pf {
class Class;
}

// The registry of the editing features: one field per feature, values 0 to 24. A feature's short
// name (the field name without "QVFeatureType") names its screen controller class, its model
// property list and its help document.
MV_ENUM_BEGIN(QVFeatureType, QVFeatureTypeCrop, QVFeatureTypeSkew, QVFeatureTypeRefit, QVFeatureTypeVavezido,
              QVFeatureTypeAdjust, QVFeatureTypeClarity, QVFeatureTypeTarget, QVFeatureTypeBW, QVFeatureTypeAnalog,
              QVFeatureTypeDuo, QVFeatureTypePainting, QVFeatureTypeUrban, QVFeatureTypeSketch, QVFeatureTypeReshape,
              QVFeatureTypeHeal, QVFeatureTypeTiltShift, QVFeatureTypeMixer, QVFeatureTypeDoodle, QVFeatureTypeEffects,
              QVFeatureTypeType, QVFeatureTypeDecals, QVFeatureTypeMeme, QVFeatureTypeBorder, QVFeatureTypeFrame,
              QVFeatureTypeCollage)
public:
// The field name without its prefix ("TiltShift"); none for a value without a field.
std::optional<std::string> shortName() const;
// "QV<short name>FeatureModel" and "Help<short name>"; none for a value without a field.
std::optional<std::string> modelPlistName() const;
std::optional<std::string> helpDocumentName() const;
// The registered class "QV<short name>ViewController". A value without a field, or a feature whose
// screen is not in the program, is refused: the refusal is logged at error level and the answer
// is null, so that the caller shows no screen instead of stopping.
const pf::Class* featureViewControllerClass() const;
MV_ENUM_END(QVFeatureType)
