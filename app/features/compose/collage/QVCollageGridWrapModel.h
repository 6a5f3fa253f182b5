#pragma once

#include <memory>

#include "app/features/compose/QVCollageGridModel.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// The value of a grid item of the collage's feature model: one grid model under the JSON key
// "gridModel" (the property's own name).
class QVCollageGridWrapModel : public pf::Model {
    PF_CLASS(QVCollageGridWrapModel, pf::Model)
public:
    PF_PROPERTY(std::shared_ptr<QVCollageGridModel>, gridModel, GridModel)

    static void describe(pf::ClassDescription<QVCollageGridWrapModel>&) {}
};
