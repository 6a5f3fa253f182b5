/*
 * Builds a border model by handing the four values to its setters; the names are not checked here
 * but where QVBorderProcessor loads the tiles.
 */
#include "app/features/compose/border/QVBorderModel.h"

std::shared_ptr<QVBorderModel> QVBorderModel::make(std::string front, bool frontNearest, std::string back,
                                                   bool backNearest) {
    auto model = std::make_shared<QVBorderModel>();
    model->setFrontTextureName(std::move(front));
    model->setFrontNearestNeighborInterpolation(frontNearest);
    model->setBackTextureName(std::move(back));
    model->setBackNearestNeighborInterpolation(backNearest);
    return model;
}
