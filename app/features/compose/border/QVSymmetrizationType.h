#pragma once

#include "MVKit/MVEnum.h"

// How a border tile is mirrored onto itself before it is laid along the edges: the tile as it is,
// or one half (or quarter) mirrored over the rest. The engine's border effect reads the value.
MV_ENUM(QVSymmetrizationType, QVSymmetrizationTypeOriginal, QVSymmetrizationTypeTop, QVSymmetrizationTypeBottom,
        QVSymmetrizationTypeLeft, QVSymmetrizationTypeRight, QVSymmetrizationTypeTopLeft,
        QVSymmetrizationTypeTopRight, QVSymmetrizationTypeBottomLeft, QVSymmetrizationTypeBottomRight);
