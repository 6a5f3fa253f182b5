/*
 * Lists the property names that the painting's two models serialize; each set is built on first
 * use and shared by all instances afterwards.
 */
#include "app/features/artistic/QVPaintingCanvasModel.h"
#include "app/features/artistic/QVPaintingStylizationModel.h"

const MVKeySet& QVPaintingStylizationModel::serializableKeyPaths() {
    static const MVKeySet keys = {"samplingTextureName", "nearestNeighborInterpolation", "samplingIntensityScaling",
                                  "quantization", "radius"};
    return keys;
}

const MVKeySet& QVPaintingCanvasModel::serializableKeyPaths() {
    static const MVKeySet keys = {"normalTextureName", "scale"};
    return keys;
}
