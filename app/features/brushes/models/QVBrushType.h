#pragma once

#include <memory>

#include "MVKit/MVEnum.h"
#include "platform/runtime/Class.h"

class MVBrush;
class MVRandom;

// The eleven kinds of brush a brush model can name. Each value stands for exactly one brush class
// (the engine's five and the application's own), in one table built once, so a brush reads back
// as the type it was made as; a brush whose class is not in the table (a subclass included) has
// no type.
MV_ENUM_BEGIN(QVBrushType, QVBrushTypeSimple, QVBrushTypeRound, QVBrushTypeEdgeAvoiding, QVBrushTypeSingleTexture,
              QVBrushTypeMultiTexture, QVBrushTypeBristle, QVBrushTypeEffects, QVBrushTypeHistory, QVBrushTypeResizing,
              QVBrushTypeFading, QVBrushTypeStitches)
// The brush class of the type; a value outside the table fails the parameter assertion "type".
const pf::Class& brushClass() const;
// A new brush of the type's class made with the generator, with its construction hooks run
// (defaults, texture, program, drawer). A value outside the table fails the parameter
// assertion "type"; a missing generator the brush's own.
static std::shared_ptr<MVBrush> brushForType(const QVBrushType& type, std::shared_ptr<MVRandom> random);
std::shared_ptr<MVBrush> createBrushWithRandom(std::shared_ptr<MVRandom> random) const;
// The brush model class of the type (QVBrushModel or a subclass); a value outside the table
// fails the parameter assertion "type".
const pf::Class& modelClass() const;
// A brush of the type's class that is not set up (no generator, texture, program or drawer, and
// so no GL objects): good only for asking which values its properties accept. Any thread.
static std::shared_ptr<MVBrush> brushForCheckingValues(const QVBrushType& type);
// The type whose brush class is exactly the brush's class; any other brush fails the parameter
// assertion "index != NSNotFound".
static QVBrushType typeOfBrush(const MVBrush& brush);
MV_ENUM_END(QVBrushType)

// The round brush's modes as brush models name them; the numbers are the engine's (checked in the source).
MV_ENUM(QVRoundBrushMode, QVRoundBrushModePaint, QVRoundBrushModeEraseDirect, QVRoundBrushModeEraseIndirect,
        QVRoundBrushModeBlend);

// The bristle brush's shapes as brush models name them; the numbers are the engine's.
MV_ENUM(QVBristleBrushShape, QVBristleBrushShapeRoundBlunt, QVBristleBrushShapeRoundPoint, QVBristleBrushShapeRoundFan,
        QVBristleBrushShapeFlatBlunt, QVBristleBrushShapeFlatPoint, QVBristleBrushShapeFlatFan);
