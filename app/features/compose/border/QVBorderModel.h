#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// The look of a border: the bundle images of its front and back tiles and whether each is sampled
// with nearest-neighbour filtering (else linear). An empty name stands for the default tile. Equal
// when all four fields are; stored and read as JSON under the field names.
class QVBorderModel : public pf::Model {
    PF_CLASS(QVBorderModel, pf::Model)
public:
    PF_PROPERTY(std::string, frontTextureName, FrontTextureName)
    PF_PROPERTY(bool, frontNearestNeighborInterpolation, FrontNearestNeighborInterpolation, false)
    PF_PROPERTY(std::string, backTextureName, BackTextureName)
    PF_PROPERTY(bool, backNearestNeighborInterpolation, BackNearestNeighborInterpolation, false)

    static std::shared_ptr<QVBorderModel> make(std::string front, bool frontNearest, std::string back,
                                               bool backNearest);
};
